#!/usr/bin/env bash
# Installs the Debian packages for one purpose:
#   scripts/setup.sh demo    what scripts/demo.sh needs: the program's build and a private X server
#   scripts/setup.sh [test]  that and everything the tests and the benchmark need
# Packages already installed are left alone, so a second run is quick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case "${1:-test}" in
  demo) lists=(demo) ;;
  test) lists=(demo test) ;;
  *) echo "usage: $0 [demo | test]" >&2; exit 64 ;;
esac

# The release's number; testing and unstable have none and count as newer than every release.
release=$( (. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}") | cut -d. -f1)
if ! [[ "$release" =~ ^[0-9]+$ ]]; then release=999; fi

# A line is a package name, optionally followed by the releases it is for (">=13", "<13").
for_this_release() {
  local condition=$1
  [ -z "$condition" ] && return 0
  case "$condition" in
    '>='*) [ "$release" -ge "${condition#>=}" ] ;;
    '<'*) [ "$release" -lt "${condition#<}" ] ;;
    *) echo "$list: unknown release condition '$condition'" >&2; exit 1 ;;
  esac
}

wanted=()
for name in "${lists[@]}"; do
  list=$here/packages/$name.txt
  while read -r package condition _; do
    case "$package" in '' | '#'*) continue ;; esac
    if for_this_release "$condition"; then wanted+=("$package"); fi
  done < "$list"
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
