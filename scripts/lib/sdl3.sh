# shellcheck shell=bash
# ensure_sdl3: makes sure libSDL3.so.0 (3.2+) and its headers exist; sets RECOMP_SDL3_PREFIX
# to a locally built copy, or leaves it empty when the system has SDL3.
#
# Order: the system's own libsdl3 packages; else a previous build in build/sdl3/prefix whose
# stamp names the source version on offer; else Debian's (or Ubuntu's) libsdl3 source package
# of a newer release, fetched with a private apt configuration and built with CMake.

RECOMP_SDL3_MIN=3.2
# Releases tried in order for the source package; the first is the oldest that carries it,
# so it asks least of the host's toolchain. "stable" keeps working once trixie is archived.
RECOMP_SDL3_DEBIAN_SUITES="trixie stable"
RECOMP_SDL3_UBUNTU_SUITES="plucky questing resolute"

# shellcheck disable=SC2034 # RECOMP_SDL3_PREFIX is read by configure_build
ensure_sdl3() {
  RECOMP_SDL3_PREFIX=""
  _sdl3_from_system && return 0

  local dir="$RECOMP_ROOT/build/sdl3"
  local prefix="$dir/prefix" log="$dir/setup.log" version=""
  # Offline: the version the private lists fetched last time offer.
  [ -f "$dir/apt/apt.conf" ] && version=$(_sdl3_source_version 2>/dev/null) || version=""
  if [ -n "$version" ] && _sdl3_reusable "$dir" "$version"; then
    RECOMP_SDL3_PREFIX=$prefix
    return 0
  fi

  mkdir -p "$dir" || fail "SDL3: creating $dir"
  ensure_packages sdl3-build
  : >"$log"
  _sdl3_fetch_index "$dir" "$log"
  version=$(_sdl3_source_version 2>>"$log") || _sdl3_fail "$log" "SDL3: reading the libsdl3 source version"
  dpkg --compare-versions "$version" ge "$RECOMP_SDL3_MIN" \
    || fail "SDL3: the libsdl3 source package on offer is $version, older than $RECOMP_SDL3_MIN"
  if ! _sdl3_reusable "$dir" "$version"; then
    _sdl3_unpack "$dir" "$log" "$version"
    _sdl3_build "$dir" "$log" "$version"
  fi
  RECOMP_SDL3_PREFIX=$prefix
}

# Step 1: installs libsdl3-0 and libsdl3-dev when the machine's package sources carry 3.2+.
_sdl3_from_system() {
  local pkg missing=() lists candidates
  for pkg in libsdl3-0 libsdl3-dev; do
    _sdl3_recent "$(dpkg-query -W -f='${Status} ${Version}' "$pkg" 2>/dev/null \
      | sed -n 's/^install ok installed //p')" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  # No lists at all (a fresh container) says nothing about the release; fetch them first.
  eval "$(apt-config shell lists Dir::State::Lists/d)"
  if [ "$RECOMP_APT_UPDATED" = 0 ] && ! compgen -G "${lists:-/var/lib/apt/lists/}*_Packages*" >/dev/null; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q || fail "SDL3: apt-get update"
    RECOMP_APT_UPDATED=1
  fi
  candidates=$(apt-cache policy "${missing[@]}" 2>/dev/null \
    | awk '/^[^ ]/ { pkg = $1; sub(/:$/, "", pkg) } $1 == "Candidate:" { print pkg, $2 }')
  for pkg in "${missing[@]}"; do
    _sdl3_recent "$(awk -v p="$pkg" '$1 == p { print $2 }' <<<"$candidates")" || return 1
  done
  echo "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}" \
    || fail "SDL3: installing the system's ${missing[*]}"
}

# True when the Debian version $1 is an SDL3 release recent enough.
_sdl3_recent() {
  [ -n "$1" ] && [ "$1" != "(none)" ] && dpkg --compare-versions "$1" ge "$RECOMP_SDL3_MIN"
}

# Step 2: a finished earlier build of the same source version.
_sdl3_reusable() {
  local prefix="$1/prefix"
  [ -f "$prefix/lib/libSDL3.so.0" ] && [ -f "$prefix/include/SDL3/SDL.h" ] \
    && [ "$(cat "$1/stamp" 2>/dev/null)" = "$2" ]
}

_sdl3_fail() {
  local log=$1
  shift
  echo "--- last lines of $log:" >&2
  tail -n 25 "$log" >&2
  fail "$*"
}

# apt-get/apt-cache with the private configuration of build/sdl3/apt.
_sdl3_apt() {
  local tool=$1
  shift
  "$tool" -c "$RECOMP_ROOT/build/sdl3/apt/apt.conf" -q "$@"
}

# Prints the version of the libsdl3 source package the private lists offer.
_sdl3_source_version() {
  local dsc
  dsc=$(_sdl3_apt apt-get source --print-uris libsdl3 | awk '!found && $2 ~ /^libsdl3_.*\.dsc$/ { print $2; found = 1 }')
  [ -n "$dsc" ] || return 1
  dsc=${dsc#libsdl3_}
  echo "${dsc%.dsc}"
}

# Prints the archive URIs of the machine's configured sources for release $1 whose entries
# are signed by the distribution's keyring $2 (entries without Signed-By come after).
_sdl3_archive_uris() {
  local codename=$1 keyring=$2 f files=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v want="$codename" -v keyring="$keyring" '
    function has(list, word) { return (" " list " ") ~ (" " word " ") }
    function emit(uris, signed,   n, i, u, rank) {
      if (signed == "") rank = 1
      else if (signed == keyring) rank = 0
      else return
      n = split(uris, u, " ")
      for (i = 1; i <= n; i++) {
        if (u[i] ~ /^cdrom:/) continue
        sub(/\/+$/, "", u[i])
        print rank, u[i]
      }
    }
    function flush() {
      if (has(types, "deb") && has(suites, want) && tolower(enabled) != "no") emit(uris, signed)
      types = suites = uris = signed = enabled = ""
      field = ""
    }
    FILENAME ~ /\.sources$/ {
      if (FILENAME != current) { flush(); current = FILENAME }
      if ($0 ~ /^[ \t]*#/) next
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^[ \t]/) { if (field == "signed-by") signed = "inline"; next }
      field = tolower($0); sub(/:.*/, "", field)
      value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "signed-by") signed = value
      else if (field == "enabled") enabled = value
      next
    }
    {
      flush()
      sub(/#.*/, "")
      if ($1 != "deb") next
      i = 2; signed = ""
      if ($2 ~ /^\[/) {
        for (; i <= NF; i++) {
          if ($i ~ /signed-by=/) { signed = $i; sub(/.*signed-by=/, "", signed); sub(/\]$/, "", signed) }
          if ($i ~ /\]$/) { i++; break }
        }
      }
      if ($(i + 1) == want) emit($i, signed)
    }
    END { flush() }
  ' "${files[@]}" | sort -s -k1,1n | awk '!seen[$2]++ { print $2 }'
}

# Step 3a: points the private apt configuration at a release carrying libsdl3 and fetches its
# source index. Nothing here touches the system's apt configuration or needs root.
_sdl3_fetch_index() {
  local dir=$1 log=$2 apt="$1/apt"
  local id like codename keyring components suites uris uri suite
  id=$(. /etc/os-release && echo "${ID:-}")
  like=$(. /etc/os-release && echo "${ID_LIKE:-}")
  if [ "$id" = ubuntu ] || [[ " $like " == *" ubuntu "* ]]; then
    codename=$(. /etc/os-release && echo "${UBUNTU_CODENAME:-${VERSION_CODENAME:-}}")
    keyring=/usr/share/keyrings/ubuntu-archive-keyring.gpg
    components="main universe"
    suites=$RECOMP_SDL3_UBUNTU_SUITES
  elif [ "$id" = debian ] || [[ " $like " == *" debian "* ]]; then
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    components=main
    suites=$RECOMP_SDL3_DEBIAN_SUITES
  else
    fail "SDL3: no libsdl3 packages and no Debian or Ubuntu package sources to build them from"
  fi
  [ -f "$keyring" ] || fail "SDL3: the archive keyring $keyring is missing"
  [ -n "$codename" ] || fail "SDL3: /etc/os-release names no release codename"
  uris=$(_sdl3_archive_uris "$codename" "$keyring")
  [ -n "$uris" ] || fail "SDL3: no configured package source for $codename to fetch libsdl3's source from"

  mkdir -p "$apt/sources.list.d" "$apt/preferences.d" "$apt/lists/partial" "$apt/cache/archives/partial" \
    || fail "SDL3: creating $apt"
  cat >"$apt/apt.conf" <<EOF || fail "SDL3: writing $apt/apt.conf"
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::Etc::Preferences "$apt/preferences";
Dir::Etc::PreferencesParts "$apt/preferences.d";
Dir::State::Lists "$apt/lists";
Dir::Cache "$apt/cache";
Dir::Cache::archives "archives/";
Dir::Cache::pkgcache "pkgcache.bin";
Dir::Cache::srcpkgcache "srcpkgcache.bin";
APT::Get::Only-Source "true";
APT::Sandbox::User "$(id -un)";
Acquire::Languages "none";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
EOF
  for uri in $uris; do
    for suite in $suites; do
      echo "deb-src [signed-by=$keyring] $uri $suite $components" >"$apt/sources.list" \
        || fail "SDL3: writing $apt/sources.list"
      echo "== $uri $suite" >>"$log"
      if _sdl3_apt apt-get update >>"$log" 2>&1 && _sdl3_source_version >/dev/null 2>>"$log"; then
        echo "SDL3: using libsdl3 source from $uri $suite"
        return 0
      fi
    done
  done
  _sdl3_fail "$log" "SDL3: fetching a libsdl3 source index (tried $suites at: $uris)"
}

# Step 3b: downloads the source package (checked against the signed index) and unpacks it
# with the distribution's patches applied.
_sdl3_unpack() {
  local dir=$1 log=$2 version=$3
  if ! rm -rf "$dir/download" "$dir/src" || ! mkdir -p "$dir/download"; then
    fail "SDL3: clearing $dir/src"
  fi
  (cd "$dir/download" && _sdl3_apt apt-get source --download-only libsdl3) >>"$log" 2>&1 \
    || _sdl3_fail "$log" "SDL3: downloading the libsdl3 $version source package"
  dpkg-source --no-copy -x "$dir/download/libsdl3_$version.dsc" "$dir/src" >>"$log" 2>&1 \
    || _sdl3_fail "$log" "SDL3: unpacking the libsdl3 $version source package"
}

# Step 4: builds and installs into build/sdl3/prefix; the stamp comes last, so an interrupted
# build is redone.
_sdl3_build() {
  local dir=$1 log=$2 version=$3 start=$SECONDS
  rm -rf "$dir/stamp" "$dir/build" "$dir/prefix" || fail "SDL3: clearing the previous build"
  echo "SDL3: building $version (log: $log)"
  cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$dir/prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    >>"$log" 2>&1 || _sdl3_fail "$log" "SDL3: configuring the build"
  cmake --build "$dir/build" >>"$log" 2>&1 || _sdl3_fail "$log" "SDL3: building"
  cmake --install "$dir/build" >>"$log" 2>&1 || _sdl3_fail "$log" "SDL3: installing into $dir/prefix"
  if [ ! -f "$dir/prefix/lib/libSDL3.so.0" ] || [ ! -f "$dir/prefix/include/SDL3/SDL.h" ]; then
    _sdl3_fail "$log" "SDL3: the install left no lib/libSDL3.so.0 or include/SDL3/SDL.h"
  fi
  echo "$version" >"$dir/stamp" || fail "SDL3: writing $dir/stamp"
  echo "SDL3: built $version in $((SECONDS - start))s"
}
