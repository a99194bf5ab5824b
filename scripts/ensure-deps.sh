#!/usr/bin/env bash
# Installs the Debian packages a task needs, skipping what is already there.
# Usage: scripts/ensure-deps.sh build|test|web|play
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config libsdl2-dev libbox2d-dev libstb-dev
            nlohmann-json3-dev fonts-dejavu-core libgtest-dev libbenchmark-dev)
web_pkgs=(emscripten nodejs npm chromium python3 dpkg-dev)

want=()
for group in "$@"; do
  case "$group" in
    build|test|play) want+=("${build_pkgs[@]}") ;;
    web) want+=("${build_pkgs[@]}" "${web_pkgs[@]}") ;;
    *) echo "ensure-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo_cmd=(sudo)
else
  echo "Whirlwood needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}) and run this again." >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
