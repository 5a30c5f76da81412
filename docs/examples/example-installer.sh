#!/bin/sh
# An example installer that drives the update window from start to end: it starts the presenter,
# waits until its window is up, replaces the installed application with the new version, starts
# the new version and tells the presenter how it went, then waits for the presenter to end.
#
# Usage: example-installer.sh NEW_VERSION_DIR INSTALLED_APP_DIR
#
# Both directories are AppDirs (an AppRun program inside) with the version in a VERSION file.
# Environment:
#   PRESENTER      the presenter program (default: KestrovaUpdatePresenter from PATH)
#   SESSION_DIR    the session directory to use; by default a new one is made and removed after
#                  a successful update
#   READY_TIMEOUT  seconds to wait for the window to come up (default: 30)
#   EXIT_TIMEOUT   seconds to wait for the presenter to end after success (default: 10)
#   FAILURE_TIMEOUT  seconds to leave the failure on screen for the user (default: 3600)
#
# Every wait for the presenter is bounded: a presenter that has not ended in time is asked to
# (cancel) and ended if it does not listen, so the installer always finishes.
#
# Exit status: 0 when the new version is installed, 1 when installing failed, 2 for bad usage.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 NEW_VERSION_DIR INSTALLED_APP_DIR" >&2
    exit 2
fi
new_version=$1
installed_app=${2%/}
presenter=${PRESENTER:-KestrovaUpdatePresenter}
ready_timeout=${READY_TIMEOUT:-30}
exit_timeout=${EXIT_TIMEOUT:-10}
failure_timeout=${FAILURE_TIMEOUT:-3600}

if [ -n "${SESSION_DIR:-}" ]; then
    session=$SESSION_DIR
    own_session=false
else
    session=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-update.XXXXXX")
    own_session=true
fi
mkdir -p "$session"
log="$session/install.log"

# Writes a file so that the presenter sees either nothing or all of it: the bytes go to a
# temporary file in the same directory, which is then renamed over the target in one step.
write_atomically() { # directory name content
    temporary=$(mktemp "$1/.$2.XXXXXX")
    printf '%s' "$3" > "$temporary"
    chmod 644 "$temporary"  # mktemp's 0600 would hide the report from a presenter of another user
    mv -f "$temporary" "$1/$2"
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

old_version=$(cat "$installed_app/VERSION" 2>/dev/null || true)
target_version=$(cat "$new_version/VERSION" 2>/dev/null || true)

# 1. Start the presenter. It only shows progress: the update goes on whether or not it runs.
"$presenter" --session-dir "$session" --app-path "$installed_app" --log-path "$log" \
    --source-version "$old_version" --target-version "$target_version" &
presenter_pid=$!

# 2. Wait until the window is up (presenter-ready), unless the presenter ended, as it does at once
#    without a display.
waited=0
while [ ! -e "$session/presenter-ready" ] && kill -0 "$presenter_pid" 2>/dev/null; do
    if [ "$waited" -ge $((ready_timeout * 10)) ]; then
        echo "the update window did not come up within ${ready_timeout} s; installing anyway" >&2
        break
    fi
    sleep 0.1
    waited=$((waited + 1))
done

# 3. Install: check the new version, copy it beside the old one, then swap the two.
install_new_version() {
    [ -x "$new_version/AppRun" ] || { echo "the new version has no AppRun"; return 1; }
    rm -rf "$installed_app.new" "$installed_app.old"
    cp -R "$new_version" "$installed_app.new"
    if [ -e "$installed_app" ]; then mv "$installed_app" "$installed_app.old"; fi
    mv "$installed_app.new" "$installed_app"
    rm -rf "$installed_app.old"
}

if install_new_version >>"$log" 2>&1; then
    # 4a. Start the new version, then report it as running. An application that knows the session
    #     directory can write app-ready.json itself once its window is up; the installer then
    #     only waits.
    "$installed_app/AppRun" >>"$log" 2>&1 </dev/null &
    write_atomically "$session" app-ready.json "{\"version\": \"$target_version\"}"
    status=0
else
    # 4b. Report the failure. The message is JSON text: quotes and backslashes in it would need
    #     escaping. The window stays open for the user to reopen the old version or read the log.
    write_atomically "$session" install-failed.json \
        '{"message": "新版本不完整，未能安装。请重新打开 kestrova 后再次更新。"}'
    status=1
fi

# 5. Wait for the presenter: after success it ends by itself within a second; after a failure it
#    ends when the user reopens the application or a cancel file is written. If it has not ended
#    in time, cancel it, and end it if it does not listen (a presenter stuck on a display that
#    stopped answering, for instance).
if [ "$status" -eq 0 ]; then limit=$exit_timeout; else limit=$failure_timeout; fi
if ! presenter_ended_within "$limit"; then
    write_atomically "$session" cancel ''
    if ! presenter_ended_within 5; then
        echo "the update window did not end; ending it" >&2
        kill "$presenter_pid" 2>/dev/null || true
    fi
fi
wait "$presenter_pid" 2>/dev/null || true

# The presenter never deletes anything in the session directory; whoever made it removes it.
if [ "$status" -eq 0 ] && [ "$own_session" = true ]; then
    rm -rf "$session"
fi
exit "$status"
