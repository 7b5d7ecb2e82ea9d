# `./dev setup`: Debian packages, the software Vulkan driver and the dependency cache.
# Whatever enters the cache is made under a temporary name and renamed when whole.

SOURCE_SUITE=trixie
SOURCE_LIST=$ROOT/cmake/dependencies/sources.txt
OLDEST_MESA=24 # Older software drivers lack descriptor indexing.

as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    die "installing packages needs root: run ./dev as root, or as a user who may use sudo"
  fi
}

apt_install() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" >&2
}

# An unreachable third-party source must not stop us; the install says what is really missing.
apt_update() { as_root apt-get update -q >&2 || true; }

installed_version() {
  dpkg-query -W -f '${db:Status-Status} ${Version}' "$1" 2>/dev/null | sed -n 's/^installed //p' || true
}

debian_mirror() {
  local mirror
  mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' | head -n 1)
  if [ -z "$mirror" ]; then
    apt_update
    mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' | head -n 1)
  fi
  [ -n "$mirror" ] || die "apt's configuration names no Debian mirror"
  echo "$mirror"
}

install_packages() {
  command -v dpkg-query >/dev/null || die "this script installs with apt and needs Debian 12 or later"
  local missing
  mapfile -t missing < <(comm -23 <(printf '%s\n' "${PACKAGES[@]}" | sort) \
    <(dpkg-query -W -f '${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort -u))
  [ ${#missing[@]} -gt 0 ] || return 0
  say "Installing ${missing[*]}"
  apt_update
  apt_install "${missing[@]}" || die "apt could not install the packages above"
}

install_vulkan_driver() {
  dpkg --compare-versions "$(installed_version mesa-vulkan-drivers)" ge "$OLDEST_MESA" && return
  if ! grep -qx VERSION_CODENAME=bookworm /etc/os-release; then
    apt_update
    apt_install mesa-vulkan-drivers || die "apt could not install mesa-vulkan-drivers"
    return
  fi
  if [ -z "$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm-backports')" ]; then
    say "Debian 12's software Vulkan cannot run the renderer: adding bookworm-backports to apt's sources"
    local mirror
    mirror=$(debian_mirror)
    echo "deb $mirror bookworm-backports main" |
      as_root tee /etc/apt/sources.list.d/sarn-backports.list >/dev/null
  fi
  say "Installing mesa-vulkan-drivers from bookworm-backports"
  apt_update
  apt_install -t bookworm-backports mesa-vulkan-drivers || die "apt could not install mesa-vulkan-drivers"
}

# The index is taken on trust, since Debian 12 may lack Debian 13's key; the archives are pinned.
download_sources() {
  local into=$1 state=$1/apt mirror packages
  mirror=$(debian_mirror)
  mkdir -p "$state/lists/partial" "$state/cache"
  echo "deb-src [trusted=yes] $mirror $SOURCE_SUITE main" >"$state/sources.list"
  local options=(-q -o "Dir::Etc::sourcelist=$state/sources.list" -o Dir::Etc::sourceparts=-
    -o "Dir::State::lists=$state/lists" -o "Dir::Cache=$state/cache"
    -o "APT::Sandbox::User=$(id -un)" -o Acquire::Retries=3)
  mapfile -t packages < <(awk '!/^#/ { print $2 }' "$SOURCE_LIST")
  (cd "$into" && apt-get "${options[@]}" update &&
    apt-get "${options[@]}" source --download-only --tar-only "${packages[@]}")
}

# Prints what is wrong and fails at the first archive that is missing or not the pinned one.
unpack_sources() {
  local from=$1 into=$2 folder archive digest
  while read -r folder _ archive digest; do
    [ -f "$from/$archive" ] || { echo "$archive was not downloaded"; return 1; }
    [ "$(sha256sum <"$from/$archive")" = "$digest  -" ] || { echo "$archive has the wrong SHA-256"; return 1; }
    mkdir -p "$into/$folder"
    tar -xf "$from/$archive" -C "$into/$folder" --strip-components=1 || return 1
  done < <(grep -v '^#' "$SOURCE_LIST")
}

fetch_sources() {
  local sources=$1 work=$1.part log=$SARN_CACHE/download.log
  say "Downloading the dependencies' sources"
  rm -rf "$work"
  mkdir -p "$work"
  if download_sources "$work" >"$log" 2>&1 && unpack_sources "$work" "$work/unpacked" >>"$log" 2>&1; then
    mv "$work/unpacked" "$sources"
    rm -rf "$work"
  else
    rm -rf "$work"
    die "fetching the dependencies failed: $(tail -n 1 "$log") (see $log)"
  fi
}

build_dependencies() {
  local toolchain=$1 sources=$2 prefix=$3 work=$3.part log=$SARN_CACHE/dependencies-$1.log
  say "Building the dependencies for $toolchain (once)"
  rm -rf "$work"
  if { cmake -S "$ROOT/cmake/dependencies" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$ROOT/cmake/toolchains/$toolchain.cmake" --install-prefix "$work/prefix" \
    -DSOURCES="$sources" -DTOOLCHAIN="$toolchain" &&
    cmake --build "$work/build" -j "$JOBS" --target dependencies &&
    cmake --install "$work/build" --component sarn; } >"$log" 2>&1; then
    mv "$work/prefix" "$prefix"
    rm -rf "$work"
  else
    rm -rf "$work"
    die "building the dependencies for $toolchain failed (see $log)"
  fi
}

# cmake/dependencies.cmake finds the cache folder by the same digest.
prepare_dependencies() {
  local cache toolchain
  cache=$SARN_CACHE/dependencies-$(cat "$SOURCE_LIST" "$ROOT/cmake/dependencies/CMakeLists.txt" | sha256sum | cut -c 1-12)
  [ -d "$cache/sources" ] || fetch_sources "$cache/sources"
  for toolchain in "${SHIPPED_PRESETS[@]}"; do
    [ -d "$cache/$toolchain" ] || build_dependencies "$toolchain" "$cache/sources" "$cache/$toolchain"
  done
}
