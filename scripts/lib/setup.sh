# Shared set-up of scripts/run, scripts/test and scripts/bench. Source it.
# shellcheck shell=bash

RECOMP_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

fail() {
  echo "set-up failed: $*" >&2
  exit 1
}

# Runs a command as root: directly, or through sudo (which may ask for the password).
as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    fail "installing packages needs root; run as root or install sudo"
  fi
}

# Prints the packages of the named groups of packages.txt.
package_group() {
  local want=" $* " group="" line
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%%#*}
    case "$line" in
      \[*\]) group=${line#[}; group=${group%]} ;;
      *) if [[ "$want" == *" $group "* ]]; then echo $line; fi ;;
    esac
  done <"$RECOMP_ROOT/scripts/packages.txt"
}

RECOMP_APT_UPDATED=0
# ensure_packages group...: installs whatever the groups list and dpkg doesn't have.
ensure_packages() {
  local missing=() pkg status
  for pkg in $(package_group "$@"); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [ "$RECOMP_APT_UPDATED" = 0 ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q || fail "apt-get update"
    RECOMP_APT_UPDATED=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}" \
    || fail "apt-get install ${missing[*]}"
}

# shellcheck source=sdl3.sh
source "$RECOMP_ROOT/scripts/lib/sdl3.sh"

# configure_build name [cmake args...]: configures build/<name> with Ninja.
configure_build() {
  local name=$1
  shift
  local werror=OFF
  [ -n "${CI:-}" ] && werror=ON
  cmake -S "$RECOMP_ROOT" -B "$RECOMP_ROOT/build/$name" -G Ninja \
    -DRECOMP_WERROR=$werror -DRECOMP_SDL3_PREFIX="${RECOMP_SDL3_PREFIX:-}" "$@" >/dev/null \
    || fail "configuring build/$name"
}

build() {
  cmake --build "$RECOMP_ROOT/build/$1" || fail "building build/$1"
}
