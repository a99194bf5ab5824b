#!/usr/bin/env bash
# Builds the browser version and serves it on this machine only.
# Usage: scripts/serve-web.sh [port]   (default 8000)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8000}"
case "$port" in
  '' | *[!0-9]*) echo "serve-web: port must be a number, got '$port'" >&2; exit 2 ;;
esac

"$root/scripts/build-web.sh"

dist="$root/build/web/dist"
exec python3 - "$dist" "$port" <<'PY'
import functools
import http.server
import sys

dist, port = sys.argv[1], int(sys.argv[2])


class Handler(http.server.SimpleHTTPRequestHandler):
    # Not every machine's mime.types knows these; browsers insist on application/wasm
    # for streaming compilation.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        # A rebuilt page must not be mixed with a cached one.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=dist))
except OSError as e:
    sys.exit(f"serve-web: cannot listen on 127.0.0.1:{port}: {e.strerror}")
print(f"Whirlwood is at http://127.0.0.1:{port}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
