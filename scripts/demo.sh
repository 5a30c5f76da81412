#!/usr/bin/env bash
# Shows the whole path of an update on screen: the presenter starts, the installer stays quiet for
# a few seconds, the new version reports that it is up, the window shows success, fades and quits.
# With no usable display it runs on a private X server and saves screenshots instead.
# Exits with the presenter's status.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

bash scripts/setup.sh demo
if [ ! -f build/build.ninja ]; then
  # The program alone: the demo installs neither the tests' nor the benchmark's libraries.
  # scripts/test.sh configures the same build again with them, keeping what is built.
  cmake --preset default -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_BENCH_TOOLS=OFF
fi
cmake --build --preset default --target KestrovaUpdatePresenter

presenter="$repo/build/KestrovaUpdatePresenter"
driver="$repo/scripts/scenario-driver"
quiet_seconds=4

work=$(mktemp -d)
session="$work/session"
logs="$work/logs"
app="$work/kestrova.AppDir"
mkdir -p "$session" "$logs" "$app"
echo "update log of the demo" > "$logs/update.log"
# The reopen button (offered only after a failure or a long wait) would start this.
printf '#!/bin/sh\necho "kestrova 1.3.0 started"\n' > "$app/AppRun"
chmod +x "$app/AppRun"
presenter_command=("$presenter" --session-dir "$session" --app-path "$app" --log-path "$logs"
                   --source-version 1.2.0 --target-version 1.3.0)

cleanup_pids=()
cleanup() {
  for pid in "${cleanup_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "demo: showing the presenter on $DISPLAY; the installer is quiet for ${quiet_seconds} s, then the new version is up."
  status=0
  "$driver" --session-dir "$session" --wait-ready 30 succeed --after "$quiet_seconds" -- "${presenter_command[@]}" \
    || status=$?
  echo "demo: the presenter exited with status $status"
  exit "$status"
fi

# No display: a private X server and session bus, and screenshots of the window.
shots="$repo/build/demo"
mkdir -p "$shots"
rm -f "$shots/initial.png" "$shots/success.png"

wait_for_file() {  # path, seconds; the markers are written whole, so non-empty means complete
  local deadline=$((SECONDS + $2))
  until [ -s "$1" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "demo: $1 did not appear within $2 s" >&2
      return 1
    fi
    sleep 0.05
  done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
cleanup_pids+=($!)
wait_for_file "$work/display" 30
unset WAYLAND_DISPLAY
export DISPLAY=":$(cat "$work/display")" GDK_BACKEND=x11
mapfile -t bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS="${bus[0]}"
cleanup_pids+=("${bus[1]}")
echo "demo: no display here; running on a private X server ($DISPLAY) and taking screenshots."

"${presenter_command[@]}" &
presenter_pid=$!
cleanup_pids+=("$presenter_pid")
"$driver" --session-dir "$session" --wait-ready 30 succeed --after "$quiet_seconds" &
cleanup_pids+=($!)

wait_for_file "$session/presenter-ready" 30
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$presenter_pid" | head -n 1)
import -window "$window" "$shots/initial.png"
echo "demo: the window while installing: $shots/initial.png"

# The success texts show for 0.55 s before the fade starts.
wait_for_file "$session/presenter-finished" $((quiet_seconds + 30))
import -window "$window" "$shots/success.png"
echo "demo: the window on success:      $shots/success.png"

status=0
wait "$presenter_pid" || status=$?
echo "demo: the presenter faded out and exited with status $status"
exit "$status"
