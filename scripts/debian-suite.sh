#!/usr/bin/env bash
# Runs the test suite, or any command, in a chroot of another Debian release,
# so the game is built and tested on the releases players run from one
# machine.
#
#   scripts/debian-suite.sh SUITE               the whole test suite (scripts/test.sh)
#   scripts/debian-suite.sh SUITE -- CMD...     CMD, in the copy of this tree
#   scripts/debian-suite.sh --clean SUITE -- CMD...
#                                               CMD in a chroot that holds
#                                               only the minimal base system
#
# SUITE is a Debian suite or code name (trixie, testing, sid). The chroot is
# made with debootstrap (minbase) from the first Debian archive this machine's
# apt is configured with, once, and kept in /var/cache/zelmora/SUITE
# (ZELMORA_CHROOT_CACHE moves the folder), with the packages installed and the
# build folders of the last run, so a later run builds only what changed.
# With --clean, the run gets a throwaway layer over a kept minimal base
# (SUITE-minbase) instead, and only the downloaded packages are kept
# (SUITE-archives), so that it finds nothing a run before it installed.
# The tree is copied in as git sees it (tracked and untracked files, ignored
# ones left out) to /src/NAME, NAME being ZELMORA_CHROOT_TREE or "zelmora".
# Everything runs in a mount and process namespace of its own: every process
# started inside ends with the run, and nothing stays mounted.
# ZELMORA_* variables and CI pass through.
set -euo pipefail
cd "$(dirname "$0")/.."

clean=
if [ "${1:-}" = --clean ]; then
  clean=--clean
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: $0 [--clean] SUITE [-- COMMAND...]" >&2
  exit 2
fi
suite=$1
shift
if [ $# -gt 0 ]; then
  if [ "$1" != -- ]; then
    echo "usage: $0 [--clean] SUITE [-- COMMAND...]" >&2
    exit 2
  fi
  shift
fi
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "$0 needs root (debootstrap, chroot and mounts)" >&2; exit 1; }
  exec sudo --preserve-env "$0" $clean "$suite" -- "$@"
fi
. scripts/common.sh
ensure_packages debootstrap util-linux git

cache=${ZELMORA_CHROOT_CACHE:-/var/cache/zelmora}
base=$cache/$suite${clean:+-minbase}
tree=${ZELMORA_CHROOT_TREE:-zelmora}
case $tree in
  "" | */* | .*) echo "ZELMORA_CHROOT_TREE must be a plain name" >&2; exit 2 ;;
esac

# The first Debian archive apt uses here, in either form of sources file.
debian_mirror() {
  local uri
  uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" && $2 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1)
  fi
  [ -n "$uri" ] || { echo "no Debian archive in this machine's apt sources" >&2; return 1; }
  echo "$uri"
}

mkdir -p "$cache"
exec 9>"$base.lock"
# One run at a time makes a chroot; runs of other trees share it once it
# stands.
flock 9
if ! [ -e "$base/.zelmora-ready" ]; then
  mirror=$(debian_mirror)
  echo "Making a $suite chroot in $base from $mirror"
  rm -rf "$base"
  debootstrap --variant=minbase "$suite" "$base" "$mirror"
  # Packages installed inside start no services; the tests start their own.
  printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
  chmod 755 "$base/usr/sbin/policy-rc.d"
  touch "$base/.zelmora-ready"
fi
flock -u 9

# A clean run writes into a layer of its own, thrown away at the end.
layer=
root=$base
if [ -n "$clean" ]; then
  layer=$(mktemp -d "$cache/$suite-layer.XXXXXX")
  trap 'rm -rf "$layer"' EXIT
  mkdir -p "$layer/upper" "$layer/work" "$layer/root" "$cache/$suite-archives/partial"
  root=$layer/upper
fi
mkdir -p "$root/etc"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# The tree as git sees it; the build folders inside stay for the next run.
src=$root/src/$tree
mkdir -p "$src"
find "$src" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do if [ -e "$f" ]; then printf '%s\0' "$f"; fi; done |
  tar --null --no-recursion -T - -cf - | tar -xf - -C "$src"
# The repository goes along, as the package's times are its last commit's. A
# linked worktree's .git only names a folder of the main repository, which
# the chroot cannot see: the copy gets a repository of its own instead,
# holding the commit checked out.
if [ -d .git ]; then
  tar -cf - .git | tar -xf - -C "$src"
else
  git clone --quiet --bare --depth 1 "file://$PWD" "$src/.git"
  git -C "$src" config core.bare false
fi

if [ $# -eq 0 ]; then set -- scripts/test.sh; fi
pass=(HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb
  ZELMORA_SUITE="$suite")
while IFS= read -r name; do pass+=("$name=${!name}"); done < <(compgen -e | grep -E '^(ZELMORA_|CI$)' | grep -v '^ZELMORA_SUITE$' || true)

# The chroot's own /proc, /tmp and /run; the machine's devices.
unshare --mount --pid --fork --propagation private -- bash -c '
  set -e
  base=$1 layer=$2 archives=$3
  shift 3
  root=$base
  if [ -n "$layer" ]; then
    mount -t overlay overlay -o "lowerdir=$base,upperdir=$layer/upper,workdir=$layer/work" "$layer/root"
    root=$layer/root
    mount --bind "$archives" "$root/var/cache/apt/archives"
  fi
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount -t tmpfs -o mode=755 tmpfs "$root/run"
  mkdir -p "$root/dev/shm"
  exec chroot "$root" /usr/bin/env -i "$@"
' lane "$base" "$layer" "$cache/$suite-archives" "${pass[@]}" sh -c 'cd "$1" && shift && exec "$@"' sh "/src/$tree" "$@"
