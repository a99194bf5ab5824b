#!/usr/bin/env bash
# Page weight and time to first frame of build/web/dist (or $WHIRLWOOD_WEB_DIST) in
# headless chromium. Prints "name value unit" lines.
set -euo pipefail

web="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$web/.." && pwd)"
dist="${WHIRLWOOD_WEB_DIST:-$root/build/web/dist}"

export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -f "$web/node_modules/playwright-core/package.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund) >&2
fi
[ -f "$dist/whirlwood.wasm" ] || "$root/scripts/build-web.sh" >&2

exec node "$web/bench.mjs" "$@"
