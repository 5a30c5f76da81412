#!/usr/bin/env bash
# Runs a command (by default the test command, bash scripts/test.sh) on a clean clone of this
# repository's HEAD inside a fresh Debian root of another release (by default 13, trixie):
#   bash scripts/debian-root.sh [COMMAND...]
# The root is made once with debootstrap --variant=minbase and the packages of
# scripts/packages/*.txt, and kept under $KESTROVA_ROOT_CACHE (/var/cache/kestrova-roots), named
# after what made it, so a change of the package lists makes a new one; a root left half made is
# made again. Each run writes to an overlay of its own over the kept root, dropped afterwards; a
# run whose command failed is kept, for its logs, until the next run starts.
# The root is entered with pivot_root in mount, PID, IPC and UTS namespaces of its own: a chroot
# would refuse the user namespaces that some compositors start in. The network is the machine's,
# for apt. Needs root.
#   KESTROVA_DEBIAN_RELEASE   the release's code name (trixie)
#   KESTROVA_DEBIAN_MIRROR    the archive (http://deb.debian.org/debian)
#   KESTROVA_ROOT_CACHE       where roots are kept (/var/cache/kestrova-roots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
release=${KESTROVA_DEBIAN_RELEASE:-trixie}
mirror=${KESTROVA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${KESTROVA_ROOT_CACHE:-/var/cache/kestrova-roots}
if [ $# -eq 0 ]; then set -- bash scripts/test.sh; fi

if [ "$(id -u)" -ne 0 ]; then
  echo "$0: making and entering a root needs root" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

# A kept root is named after the release and what installs its packages.
key=$( { echo "$release $mirror"; cat "$here/setup.sh" "$here"/packages/*.txt; } | sha256sum | cut -c1-16)
root=$cache/$release-$key
complete=$root/.kestrova-root-complete

# Runs "$@" inside the root at $1, as its PID 1, with fresh /proc, /run, /tmp and /dev/shm, the
# machine's /dev and /sys, and the machine's resolver for apt. With $overlay set to
# "LOWER:UPPER:WORK", $1 is first mounted as that overlay, inside the namespaces, so that it goes
# with them.
overlay=""
enter() {
  local target=$1
  shift
  # Whoever runs this is told nothing of the namespaces: --kill-child ends everything in them
  # when unshare is stopped.
  unshare --mount --pid --ipc --uts --fork --kill-child --propagation private \
    bash -euc '
      target=$1 overlay=$2
      shift 2
      if [ -n "$overlay" ]; then
        IFS=: read -r lower upper work <<<"$overlay"
        mount -t overlay overlay -o "lowerdir=$lower,upperdir=$upper,workdir=$work" "$target"
      else
        mount --bind "$target" "$target"
      fi
      mount -t proc proc "$target/proc"
      mount --rbind /sys "$target/sys"
      mount --rbind /dev "$target/dev"
      mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
      mount -t tmpfs -o mode=755 tmpfs "$target/run"
      mount -t tmpfs -o mode=1777 tmpfs "$target/tmp"
      cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
      hostname kestrova-root
      mkdir -p "$target/.old-root"
      cd "$target"
      pivot_root . .old-root
      cd /
      umount -l /.old-root
      rmdir /.old-root
      exec /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" "$@"
    ' enter "$target" "$overlay" "$@"
}

# Makes the root: the minimal base, then the packages as scripts/setup.sh installs them.
make_root() {
  local partial=$root.partial
  rm -rf "$partial"
  mkdir -p "$partial"
  echo "Making a Debian $release root in $root"
  debootstrap --variant=minbase "$release" "$partial" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
    tail -30 "$cache/debootstrap.log" >&2
    exit 1
  }
  # Packages start no services in a root without an init.
  printf '#!/bin/sh\nexit 101\n' >"$partial/usr/sbin/policy-rc.d"
  chmod 755 "$partial/usr/sbin/policy-rc.d"
  mkdir -p "$partial/root/setup"
  cp -r "$here/setup.sh" "$here/packages" "$partial/root/setup/"
  enter "$partial" bash -c 'bash /root/setup/setup.sh test && apt-get clean && rm -rf /root/setup' \
    >"$cache/setup.log" 2>&1 || {
    tail -30 "$cache/setup.log" >&2
    exit 1
  }
  touch "$partial/.kestrova-root-complete"
  mv "$partial" "$root"
}

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
# Runs that were stopped, or that failed and were kept for their logs; whether others still run.
others_running=false
for old in "$cache"/run.*; do
  [ -d "$old" ] || continue
  if kill -0 "$(cat "$old/pid" 2>/dev/null || echo 0)" 2>/dev/null; then
    others_running=true
  else
    rm -rf "$old"
  fi
done
if [ -e "$complete" ] && [ -x "$root/usr/bin/apt-get" ] && [ -x "$root/usr/bin/cmake" ]; then
  echo "Using the Debian $release root in $root"
else
  rm -rf "$root"
  # Roots made from other package lists are of no more use, once no run stands on them.
  if [ "$others_running" = false ]; then
    for old in "$cache/$release"-*; do
      [ -e "$old" ] && rm -rf "$old"
    done
  fi
  started=$SECONDS
  make_root
  echo "Made the root in $((SECONDS - started)) s"
fi
# Each run gets an overlay of its own, so the kept root stays as made.
run=$(mktemp -d "$cache/run.XXXXXX")
echo $$ >"$run/pid"
trap 'rm -rf "$run"' EXIT
flock -u 9

mkdir -p -m 700 "$run/upper/root"
mkdir -p "$run/work" "$run/merged"
git clone -q --no-local "$repo" "$run/upper/root/kestrova"
git -C "$run/upper/root/kestrova" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
overlay=$root:$run/upper:$run/work
echo "Running '$*' on $(git -C "$repo" rev-parse --short HEAD) in Debian $release"
set +e
enter "$run/merged" bash -c 'cd /root/kestrova && exec "$@"' run "$@"
status=$?
set -e
if [ $status -ne 0 ]; then
  trap - EXIT
  echo "'$*' failed in Debian $release (status $status); its clone and build are kept in $run/upper/root/kestrova" >&2
fi
exit $status
