#!/bin/sh
# An example installer that drives the update window from start to end: it starts the presenter,
# waits until its window is up, replaces the installed application with the new version, starts
# the new version and tells the presenter how it went, then waits for the presenter to end. The
# session directory's files are written and read with kestrova-update-session, the kit that comes
# with the presenter.
#
# Usage: example-installer.sh NEW_VERSION INSTALLED_APP
#
#   NEW_VERSION    an AppDir (an AppRun program inside, the version in a VERSION file), or a .deb
#                  of the application, installed with dpkg -i
#   INSTALLED_APP  the installed application, as the window's reopen button starts it and as the
#                  installer starts the new version: the AppDir that NEW_VERSION replaces, or the
#                  program the package installs
#
# Environment:
#   PRESENTER      the presenter program (default: KestrovaUpdatePresenter from PATH)
#   KIT            the kit's command (default: kestrova-update-session from PATH)
#   SESSION_DIR    the session directory to use; by default a new one is made and removed after
#                  a successful update
#   READY_TIMEOUT  seconds to wait for the window to come up (default: the kit's, 20)
#   EXIT_TIMEOUT   seconds to wait for the presenter to end after success (default: 10)
#   FAILURE_TIMEOUT  seconds to leave the failure on screen for the user (default: 3600)
#   DESKTOP_USER   run as root: the desktop user whose window it is (default: the user of sudo or
#                  pkexec). The window and the new version then run as that user, with this
#                  environment's DISPLAY, WAYLAND_DISPLAY, XAUTHORITY and LANG, and the user's
#                  DESKTOP_RUNTIME_DIR (default /run/user/UID) and DESKTOP_BUS_ADDRESS (default
#                  unix:path=DESKTOP_RUNTIME_DIR/bus).
#   dpkg's own DPKG_ROOT, DPKG_ADMINDIR and DPKG_FORCE apply to its dpkg -i.
#
# Every wait for the presenter is bounded: a presenter that has not ended in time is asked to
# (cancel), then sent SIGTERM, then SIGKILL (a stopped presenter acts on nothing else), so the
# installer always finishes. It passes its own process id to the presenter (--installer-pid), so
# that the window tells the user when this installer ends without a result.
#
# Exit status: 0 when the new version is installed, 1 when installing failed, 2 for bad usage,
# 3 when nothing was installed because the user reopened the old version from the window.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 NEW_VERSION INSTALLED_APP" >&2
    exit 2
fi
new_version=$1
installed_app=${2%/}
presenter=${PRESENTER:-KestrovaUpdatePresenter}
kit=${KIT:-kestrova-update-session}
exit_timeout=${EXIT_TIMEOUT:-10}
failure_timeout=${FAILURE_TIMEOUT:-3600}

# The desktop user, when a root installer shows the window in someone's session.
desktop_user=${DESKTOP_USER:-${SUDO_USER:-}}
if [ -z "$desktop_user" ] && [ -n "${PKEXEC_UID:-}" ]; then
    desktop_user=$(id -nu "$PKEXEC_UID")
fi
if [ "$(id -u)" -ne 0 ] || [ "$desktop_user" = root ]; then desktop_user=; fi

if [ -n "${SESSION_DIR:-}" ]; then
    session=$SESSION_DIR
    own_session=false
    mkdir -p "$session"
else
    session=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-update.XXXXXX")
    own_session=true
    # Only the desktop user (whose presenter writes its markers here) and root can look inside.
    if [ -n "$desktop_user" ]; then chown "$desktop_user:" "$session"; fi
fi
if [ -n "$desktop_user" ]; then
    # A root installer writes nothing into a directory another user owns but through the kit,
    # which replaces files whole and never follows a link planted there: the log lives apart.
    logs=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-update-log.XXXXXX")
    chmod 755 "$logs"
    log=$logs/install.log
else
    log=$session/install.log
fi
: >>"$log"
chmod 644 "$log"

# Starts a program in the background, in a process group of its own, so that it can be ended with
# whatever runs between (runuser): as the desktop user in that user's session when a root
# installer has one, else as this installer's user. Its process id is left in $started.
start_in_background() { # program arguments...
    if [ -n "$desktop_user" ]; then
        runtime=${DESKTOP_RUNTIME_DIR:-/run/user/$(id -u "$desktop_user")}
        set -- XDG_RUNTIME_DIR="$runtime" DBUS_SESSION_BUS_ADDRESS="${DESKTOP_BUS_ADDRESS:-unix:path=$runtime/bus}" \
            HOME="$(getent passwd "$desktop_user" | cut -d: -f6)" PATH=/usr/local/bin:/usr/bin:/bin "$@"
        for variable in DISPLAY WAYLAND_DISPLAY XAUTHORITY LANG; do
            eval "value=\${$variable:-}"
            if [ -n "$value" ]; then set -- "$variable=$value" "$@"; fi
        done
        set -- runuser -u "$desktop_user" -- env -i "$@"
    fi
    setsid "$@" &
    started=$!
}

# Waits at most $1 seconds for the presenter to end; false when it still runs.
presenter_ended_within() { # seconds
    waited=0
    while kill -0 "$presenter_pid" 2>/dev/null; do
        if [ "$waited" -ge $(($1 * 10)) ]; then return 1; fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Ends the presenter within about $1 + 15 seconds whatever state it is in: it is asked (cancel),
# then told (SIGTERM), then ended (SIGKILL, which also ends a stopped one). The signals go to its
# process group: the presenter, and runuser between it and a root installer.
end_presenter_within() { # seconds
    presenter_ended_within "$1" && return 0
    "$kit" cancel "$session" 2>>"$log" || true
    presenter_ended_within 5 && return 0
    echo "the update window did not end; ending it" >&2
    kill -TERM -- "-$presenter_pid" 2>/dev/null || kill -TERM "$presenter_pid" 2>/dev/null || true
    presenter_ended_within 5 && return 0
    kill -KILL -- "-$presenter_pid" 2>/dev/null || kill -KILL "$presenter_pid" 2>/dev/null || true
    presenter_ended_within 5 || true
}

reopened_by_the_user() {
    [ "$("$kit" outcome "$session" 2>>"$log")" = reopened ]
}

# The versions: from the package's fields and dpkg's database, or from the AppDirs' VERSION files.
case $new_version in
*.deb)
    package=$(dpkg-deb -f "$new_version" Package 2>>"$log" || true)
    target_version=$(dpkg-deb -f "$new_version" Version 2>>"$log" || true)
    old_version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
    ;;
*)
    old_version=$(cat "$installed_app/VERSION" 2>/dev/null || true)
    target_version=$(cat "$new_version/VERSION" 2>/dev/null || true)
    ;;
esac

# 1. Start the presenter. It only shows progress: the update goes on whether or not it runs. Its
#    --installer-pid is this installer, which stays until the update is done.
start_in_background "$presenter" --session-dir "$session" --app-path "$installed_app" --log-path "$log" \
    --source-version "$old_version" --target-version "$target_version" --installer-pid $$
presenter_pid=$started

# 2. Wait until the window is up (presenter-ready), unless the presenter ended, as it does at once
#    without a display.
ready=0
"$kit" wait-ready "$session" --pid "$presenter_pid" ${READY_TIMEOUT:+--timeout "$READY_TIMEOUT"} 2>>"$log" || ready=$?
case $ready in
0) ;;
3) echo "the update window did not come up in time; installing anyway" >&2 ;;
4) echo "the update window ended at once (no display?); installing anyway" >>"$log" ;;
*) echo "could not wait for the update window (status $ready); installing anyway" >&2 ;;
esac

# 3. Install. Once the user has reopened the application from the window (the long wait, from
#    120 s), the old version runs again: stop before replacing its files under it.
install_app_dir() {
    [ -x "$new_version/AppRun" ] || { echo "the new version has no AppRun"; return 1; }
    rm -rf "$installed_app.new" "$installed_app.old" || return 1
    cp -R "$new_version" "$installed_app.new" || return 1
    if reopened_by_the_user; then rm -rf "$installed_app.new"; return 3; fi
    if [ -e "$installed_app" ]; then mv "$installed_app" "$installed_app.old" || return 1; fi
    mv "$installed_app.new" "$installed_app" || return 1
    rm -rf "$installed_app.old"
}

failure_message=
installed=0
case $new_version in
*.deb)
    if reopened_by_the_user; then
        installed=3
    elif ! output=$(dpkg -i "$new_version" 2>&1); then
        installed=1
        printf '%s\n' "$output" >>"$log"
        # The window shows the first two lines of the message (the rest in its tool tip and to
        # screen readers): dpkg's last error with its reason first, then all it said.
        last_error=$(printf '%s\n' "$output" | awk '
            /^dpkg(-deb)?( \(subprocess\))?: / { block = ""; taking = 0 }
            /^dpkg(-deb)?: error/ { block = $0; taking = 1; next }
            taking && /^ / { block = block "\n" $0; next }
            { taking = 0 }
            END { print block }')
        [ -n "$last_error" ] || last_error=$(printf '%s\n' "$output" | grep . | tail -n 1)
        failure_message="$last_error
$output"
    else
        printf '%s\n' "$output" >>"$log"
    fi
    ;;
*)
    install_app_dir >>"$log" 2>&1 || installed=$?
    failure_message="新版本不完整，未能安装。请重新打开 kestrova 后再次更新。
$(tail -n 1 "$log")"
    ;;
esac

case $installed in
0)
    # 4a. Start the new version, then report it as running. The new version learns the session
    #     directory from KESTROVA_UPDATE_SESSION_DIR and may write app-ready.json itself once its
    #     window is up (kestrova-update-session app-ready); the installer's own report then only
    #     comes first.
    if [ -d "$installed_app" ]; then program=$installed_app/AppRun; else program=$installed_app; fi
    start_in_background env KESTROVA_UPDATE_SESSION_DIR="$session" "$program" >>"$log" 2>&1 </dev/null
    "$kit" app-ready "$session" --app-version "$target_version" 2>>"$log" || true
    status=0
    limit=$exit_timeout
    ;;
3)
    # 4c. The user chose the old version: leave it running and installed, and say so in the log.
    echo "kestrova was reopened from the update window; the update was not installed" | tee -a "$log" >&2
    status=3
    limit=0
    ;;
*)
    # 4b. Report the failure. The window stays open for the user to reopen the old version or
    #     read the log.
    "$kit" fail "$session" "$failure_message" 2>>"$log" || true
    status=1
    limit=$failure_timeout
    ;;
esac

# 5. Wait for the presenter: after success it ends by itself within a second; after a failure it
#    ends when the user reopens the application or a cancel file is written; after a reopen it
#    has ended already. If it has not ended in time, it is ended.
end_presenter_within "$limit"
wait "$presenter_pid" 2>/dev/null || true
echo "update window: $("$kit" outcome "$session" 2>/dev/null || echo unknown)" >>"$log"

# The presenter never deletes anything in the session directory; whoever made it removes it.
if [ "$status" -eq 0 ] && [ "$own_session" = true ]; then
    rm -rf "$session"
fi
exit "$status"
