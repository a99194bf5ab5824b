#!/usr/bin/env bash
# Runs the browser tests against build/web/dist (or $WHIRLWOOD_WEB_DIST), building the page
# first if there is none. Exits non-zero when a test fails.
set -euo pipefail

web="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$web/.." && pwd)"
dist="${WHIRLWOOD_WEB_DIST:-$root/build/web/dist}"

# playwright-core drives the machine's chromium; it never fetches a browser of its own.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ ! -f "$web/node_modules/playwright-core/package.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund)
fi
if [ -z "${WHIRLWOOD_WEB_DIST:-}" ]; then
  # Always build: an incremental build takes seconds and never tests a stale page.
  "$root/scripts/build-web.sh"
elif ! command -v chromium >/dev/null 2>&1 && [ -z "${WHIRLWOOD_CHROMIUM:-}" ]; then
  "$root/scripts/build-web-deps.sh"
fi

cd "$web"
exec node --test "$@" tests/
