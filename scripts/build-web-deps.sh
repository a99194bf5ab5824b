#!/usr/bin/env bash
# Builds SDL2 and Box2D for the browser from Debian's source packages and installs
# them into build/web-deps/prefix. SDL's own emscripten port downloads its sources at
# build time, which does not work offline, so we build the same release ourselves.
# Every step is skipped when its result is already there; a second run takes seconds.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
deps="$root/build/web-deps"
src="$deps/src"
prefix="$deps/prefix"
jobs="${WHIRLWOOD_JOBS:-$(nproc)}"

sdl_version=2.26.5
box2d_version=2.4.1

# emcc's optimizer imports acorn from Debian's node packages.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

say() { echo "build-web-deps: $*"; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo "$@"
  else
    echo "build-web-deps: this step needs root: $*" >&2
    echo "build-web-deps: run it as root (or give this user sudo) and start this script again." >&2
    exit 1
  fi
}

# --- Debian packages -------------------------------------------------------------
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

missing=()
# The header-only libraries, the font and fontTools (to cut the font down) are used by
# the browser build as well.
for p in emscripten dpkg-dev chromium libstb-dev nlohmann-json3-dev fonts-dejavu-core python3-fonttools; do
  installed "$p" || missing+=("$p")
done
# A Node.js from another vendor ships its own npm and conflicts with Debian's npm
# package, so the commands being there is enough.
command -v node >/dev/null 2>&1 || installed nodejs || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || installed npm || missing+=(npm)

apt_updated=0
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
  apt_updated=1
  mkdir -p "$deps"
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$deps/apt-install.log" 2>&1 || {
    tail -n 30 "$deps/apt-install.log" >&2
    exit 1
  }
fi

# --- Source tarballs -------------------------------------------------------------
mkdir -p "$src" "$prefix"

sdl_tar="$(ls "$src"/libsdl2_${sdl_version}*.orig.tar.* 2>/dev/null | head -n1 || true)"
box2d_tar="$(ls "$src"/box2d_${box2d_version}*.orig.tar.* 2>/dev/null | head -n1 || true)"

need_sdl_build=1
need_box2d_build=1
[ -f "$prefix/lib/libSDL2.a" ] && [ -f "$prefix/include/SDL2/SDL.h" ] && need_sdl_build=0
[ -f "$prefix/lib/libbox2d.a" ] && [ -f "$prefix/include/box2d/box2d.h" ] && need_box2d_build=0

if { [ $need_sdl_build -eq 1 ] && [ -z "$sdl_tar" ]; } || { [ $need_box2d_build -eq 1 ] && [ -z "$box2d_tar" ]; }; then
  # deb-src entries for the same suites as the binary ones, in a file of our own.
  list=/etc/apt/sources.list.d/whirlwood-src.sources
  base=/etc/apt/sources.list.d/debian.sources
  if [ -f "$base" ]; then
    wanted="$(sed -e 's/^Types:.*/Types: deb-src/' "$base")"
  elif [ -f /etc/apt/sources.list ]; then
    # One-line format: turn each "deb [opts] uri suite comps" into a deb822 stanza.
    wanted="$(awk '$1 == "deb" {
        i = 2; signed = "";
        if ($2 ~ /^\[/) {
          while ($i !~ /\]$/) { if ($i ~ /signed-by=/) signed = $i; i++ }
          if ($i ~ /signed-by=/) signed = $i; i++
        }
        gsub(/[\[\]]|signed-by=/, "", signed);
        comps = ""; for (j = i + 2; j <= NF; j++) comps = comps (comps ? " " : "") $j;
        print "Types: deb-src"; print "URIs: " $i; print "Suites: " $(i + 1);
        print "Components: " comps; if (signed) print "Signed-By: " signed; print "" }' \
      /etc/apt/sources.list)"
  else
    echo "build-web-deps: no apt sources found to derive deb-src entries from" >&2
    exit 1
  fi
  if [ ! -f "$list" ] || [ "$(cat "$list")" != "$wanted" ]; then
    say "adding deb-src entries in $list"
    printf '%s\n' "$wanted" | as_root tee "$list" >/dev/null
    apt_updated=0
  fi
  if [ $apt_updated -eq 0 ]; then
    # A full update: restricting it to one list would drop the binary indexes.
    say "apt-get update"
    as_root apt-get update -qq
  fi
  pkgs=()
  [ $need_sdl_build -eq 1 ] && [ -z "$sdl_tar" ] && pkgs+=(libsdl2)
  [ $need_box2d_build -eq 1 ] && [ -z "$box2d_tar" ] && pkgs+=(box2d)
  say "downloading sources of ${pkgs[*]}"
  (cd "$src" && apt-get source --download-only -qq "${pkgs[@]}")
  sdl_tar="$(ls "$src"/libsdl2_${sdl_version}*.orig.tar.* 2>/dev/null | head -n1 || true)"
  box2d_tar="$(ls "$src"/box2d_${box2d_version}*.orig.tar.* 2>/dev/null | head -n1 || true)"
  for want in "sdl:$sdl_tar:$need_sdl_build" "box2d:$box2d_tar:$need_box2d_build"; do
    IFS=: read -r name tar need <<<"$want"
    if [ "$need" -eq 1 ] && [ -z "$tar" ]; then
      echo "build-web-deps: the $name source is not the expected version; found:" >&2
      ls "$src" >&2
      exit 1
    fi
  done
fi

# Unpacks a tarball into $src once; prints the folder it made.
unpack() {
  local tar="$1" top
  top="$(tar -tf "$tar" | head -n1 | cut -d/ -f1)"
  if [ ! -d "$src/$top" ]; then
    say "unpacking $(basename "$tar")" >&2
    tar -xf "$tar" -C "$src"
  fi
  echo "$src/$top"
}

# Configures, builds and installs one CMake project with emscripten.
emscripten_build() {
  local name="$1" dir="$2"
  shift 2
  local build="$deps/build-$name"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    say "configuring $name (each feature probe is an emcc run: this is slow)"
    emcmake cmake -S "$dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$deps/configure-$name.log" 2>&1 || {
      tail -n 40 "$deps/configure-$name.log" >&2
      exit 1
    }
  fi
  say "building $name"
  cmake --build "$build" -j "$jobs" >"$deps/build-$name.log" 2>&1 || {
    tail -n 40 "$deps/build-$name.log" >&2
    exit 1
  }
  cmake --install "$build" >"$deps/install-$name.log" 2>&1 || {
    tail -n 40 "$deps/install-$name.log" >&2
    exit 1
  }
}

if [ $need_sdl_build -eq 1 ]; then
  sdl_dir="$(unpack "$sdl_tar")"
  emscripten_build sdl "$sdl_dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
fi
if [ $need_box2d_build -eq 1 ]; then
  box2d_dir="$(unpack "$box2d_tar")"
  emscripten_build box2d "$box2d_dir" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF
fi

# --- Header-only libraries from Debian, without the rest of /usr/include ------------
stb="$prefix/stb-include"
mkdir -p "$stb"
for link in stb_truetype.h:/usr/include/stb/stb_truetype.h \
  stb_image_write.h:/usr/include/stb/stb_image_write.h \
  nlohmann:/usr/include/nlohmann; do
  name="${link%%:*}" target="${link#*:}"
  if [ ! -e "$target" ]; then
    echo "build-web-deps: $target is missing (Debian packages libstb-dev, nlohmann-json3-dev)" >&2
    exit 1
  fi
  [ "$(readlink "$stb/$name" 2>/dev/null)" = "$target" ] || ln -sfn "$target" "$stb/$name"
done

for f in lib/libSDL2.a lib/libbox2d.a include/SDL2/SDL.h include/box2d/box2d.h; do
  [ -f "$prefix/$f" ] || { echo "build-web-deps: $prefix/$f was not produced" >&2; exit 1; }
done
say "ready: $prefix"
