#!/usr/bin/env bash
# Proves the README on a machine that has nothing: in a minimal Debian 12 root (debootstrap's
# minbase and git) it clones the project and runs the README's two commands as written, then
# builds the .deb, installs it with apt into a second such root and checks that the installed
# game plays headless and draws the menu. Needs root (debootstrap, mounts, chroot). The roots
# live in build-fresh/ (FRESH_DIR=... for another place) and are removed at the end, whatever
# happens. Each step prints its time; a failed step says which one in its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine: run as root (it makes Debian roots with debootstrap and chroot)" >&2
  exit 1
fi
bash scripts/setup.sh debootstrap

dir=$(mkdir -p "${FRESH_DIR:-build-fresh}" && cd "${FRESH_DIR:-build-fresh}" && pwd)
first=$dir/first
second=$dir/second
pristine=$dir/pristine.tar
mounted=()

fail() {
  echo "fresh-machine: FAILED: $*" >&2
  exit 1
}

unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2> /dev/null || umount -l "${mounted[i]}" 2> /dev/null || true
  done
  mounted=()
}

# Removes a root only when nothing of the host is mounted inside it any more.
remove_root() {
  [ -d "$1" ] || return 0
  if grep -q " $1/" /proc/self/mounts; then
    echo "fresh-machine: $1 still has mounts; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

cleanup() {
  unmount_all
  remove_root "$first" || true
  remove_root "$second" || true
  rm -f "$pristine"
}
trap cleanup EXIT

step_started=0
step() {
  step_started=$(date +%s)
  echo "fresh-machine: $*"
}
step_done() {
  echo "fresh-machine: ... $(($(date +%s) - step_started)) s"
}

enter() {  # the mounts a machine has, for a root
  local root=$1 m
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys")
  for m in dev dev/pts; do
    mount --bind "/$m" "$root/$m" && mounted+=("$root/$m")
  done
  mount -t tmpfs shm "$root/dev/shm" && mounted+=("$root/dev/shm")  # the browser's shared memory
}

# Runs a command in a root as its root user, with a login's environment and nothing of ours.
in_root() {
  local root=$1
  shift
  env -i HOME=/root LANG=C.UTF-8 TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    chroot "$root" /bin/bash -c "$*"
}

# --- 1. A pristine root, with this machine's package-client settings -------------------------
step "1. a minimal Debian 12 root (debootstrap --variant=minbase, with git)"
cleanup
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2> /dev/null || true)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list)
fi
mirror=${mirror:-http://deb.debian.org/debian}
debootstrap --variant=minbase --include=git bookworm "$first" "$mirror" > "$dir/debootstrap.log" 2>&1 ||
  { tail -n 20 "$dir/debootstrap.log" >&2; fail "debootstrap from $mirror"; }
# The archive and the npm registry as this machine reaches them, and its certificate store,
# as any CI runner hands its own to a fresh machine.
rm -f "$first"/etc/apt/sources.list "$first"/etc/apt/sources.list.d/*
cp -a /etc/apt/sources.list.d/. "$first/etc/apt/sources.list.d/"
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$first/etc/apt/"
find "$first/etc/apt/sources.list.d" -type f ! -name '*.sources' ! -name '*.list' -delete
cp -a /etc/apt/apt.conf.d/. "$first/etc/apt/apt.conf.d/"
cp -a /etc/apt/trusted.gpg.d/. "$first/etc/apt/trusted.gpg.d/" 2> /dev/null || true
cp /usr/share/keyrings/*.gpg "$first/usr/share/keyrings/" 2> /dev/null || true
mkdir -p "$first/etc/ssl/certs" "$first/usr/local/share/ca-certificates"
[ -f /etc/ssl/certs/ca-certificates.crt ] &&
  cp /etc/ssl/certs/ca-certificates.crt "$first/etc/ssl/certs/ca-certificates.crt"
# The local authorities, kept when the root's own ca-certificates package rebuilds the store.
cp -a /usr/local/share/ca-certificates/. "$first/usr/local/share/ca-certificates/" 2> /dev/null || true
for rc in /etc/npmrc /usr/etc/npmrc; do
  if [ -f "$rc" ]; then cp "$rc" "$first/etc/npmrc"; break; fi
done
[ -f "$HOME/.npmrc" ] && cp "$HOME/.npmrc" "$first/root/.npmrc"
cp /etc/resolv.conf "$first/etc/resolv.conf" 2> /dev/null || true
cp /etc/hosts "$first/etc/hosts" 2> /dev/null || true
# Services that packages would start have no init here.
printf '#!/bin/sh\nexit 101\n' > "$first/usr/sbin/policy-rc.d"
chmod +x "$first/usr/sbin/policy-rc.d"
tar -C "$first" -cf "$pristine" .
step_done

# --- 2. The README's two commands, as written ------------------------------------------------
step "2. a clone of the project and the README's two commands"
git clone -q "$repo" "$first/root/coopdash"
readme_play=$(sed -n '/^```sh$/,/^```$/p' "$repo/README.md" | sed -n 2p | sed 's/ *#.*//')
readme_test=$(sed -n '/^```sh$/,/^```$/p' "$repo/README.md" | sed -n 3p | sed 's/ *#.*//')
[ "$readme_play" = "bash scripts/play.sh" ] && [ "$readme_test" = "bash scripts/test.sh" ] ||
  fail "the README does not open with the two commands this script knows"
enter "$first"
# No display here: the game says so in one line and stops.
set +e
in_root "$first" "cd /root/coopdash && $readme_play" > "$dir/play.log" 2>&1
play_rc=$?
set -e
last=$(tail -n 1 "$dir/play.log")
case "$last" in
  "coopdash: no display"*) echo "fresh-machine: '$readme_play' ends with: $last" ;;
  *) tail -n 30 "$dir/play.log" >&2; fail "'$readme_play' (exit $play_rc) on a minimal Debian 12" ;;
esac
grep -q '^error:' "$dir/play.log" && fail "'$readme_play' let another library's complaint through"
in_root "$first" "cd /root/coopdash && $readme_test" > "$dir/test.log" 2>&1 ||
  { tail -n 40 "$dir/test.log" >&2; fail "'$readme_test' on a minimal Debian 12 (log: $dir/test.log)"; }
tail -n 3 "$dir/test.log"
step_done

# --- 3. The .deb, installed with apt into a second pristine root -----------------------------
step "3. the .deb, installed with apt into a second minimal root"
in_root "$first" "cd /root/coopdash/build && cpack > /dev/null" ||
  fail "cpack on a minimal Debian 12 after the README's commands"
deb=$(cd "$first/root/coopdash/build" && ls coopdash_*_amd64.deb | head -n 1)
# The picture the build itself draws, to compare the installed game's with.
in_root "$first" "cd /root/coopdash && SDL_VIDEODRIVER=offscreen ./build/coopdash \
  --screenshot /tmp/menu.png --frames 120 --scene MainMenu_Scene --store /tmp/menu.db > /dev/null" ||
  fail "the build's own screenshot of the menu"
cp "$first/tmp/menu.png" "$dir/menu_build.png"
cp "$first/root/coopdash/build/$deb" "$dir/$deb"
unmount_all
remove_root "$first"
mkdir -p "$second"
tar -C "$second" -xf "$pristine"
cp "$dir/$deb" "$second/root/$deb"
enter "$second"
in_root "$second" "export DEBIAN_FRONTEND=noninteractive; apt-get update -qq && \
  cd /root && apt-get install -y -qq ./$deb > /dev/null" ||
  fail "apt-get install ./$deb on a minimal Debian 12"
depends=$(in_root "$second" "dpkg-query -W -f='\${Depends}' coopdash")
echo "fresh-machine: coopdash depends on: $depends"
for lib in libegl1 libgles2; do
  [[ ", $depends," == *", $lib"[,\ ]* ]] || fail "the package does not depend on $lib"
done
in_root "$second" "test -s /usr/share/doc/coopdash/copyright" ||
  fail "the package has no /usr/share/doc/coopdash/copyright"
step_done

# --- 4. The installed game plays headless and draws the menu ---------------------------------
step "4. the installed game, headless and on the offscreen driver"
in_root "$second" "cd /tmp && coopdash --headless --frames 60 --store /tmp/headless.db" ||
  fail "the installed game did not play headless"
in_root "$second" "cd /tmp && SDL_VIDEODRIVER=offscreen coopdash --screenshot /tmp/menu.png \
  --frames 120 --scene MainMenu_Scene --store /tmp/menu.db" ||
  fail "the installed game could not draw (its run-time GL libraries?)"
cp "$second/tmp/menu.png" "$dir/menu_installed.png"
cmp -s "$dir/menu_installed.png" "$dir/menu_build.png" ||
  fail "the installed game's menu ($dir/menu_installed.png) is not the build's ($dir/menu_build.png)"
echo "fresh-machine: the installed game draws the menu as the build does ($dir/menu_installed.png)"
step_done
echo "fresh-machine: passed"
