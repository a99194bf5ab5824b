#!/usr/bin/env bash
# Builds the browser version of the game into build/web/dist (index.html, whirlwood.js,
# whirlwood.wasm, manifest, icons). Usage: scripts/build-web.sh [extra cmake --build args]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/web"
prefix="$root/build/web-deps/prefix"

"$root/scripts/build-web-deps.sh"

# emcc's optimizer imports acorn from Debian's node packages.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
  emcmake cmake -S "$root" -B "$build" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DWHIRLWOOD_WEB_PREFIX="$prefix"
fi
cmake --build "$build" -j "${WHIRLWOOD_JOBS:-$(nproc)}" --target whirlwood "$@"

for f in index.html whirlwood.js whirlwood.wasm manifest.webmanifest icons/icon-192.png icons/icon-512.png; do
  [ -f "$build/dist/$f" ] || { echo "build-web: $build/dist/$f is missing" >&2; exit 1; }
done
echo "build-web: page ready in $build/dist"
