#!/usr/bin/env bash
# Browser mode: builds the page and serves it on http://127.0.0.1:PORT/ (default 4173) for a
# browser on this machine, until Ctrl+C. Only Node.js and npm are needed, no native build.
#
#   scripts/serve-browser.sh [port]
#
# The page keeps its data in that browser's IndexedDB for that address, so come back on the
# same port to find the same word book.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/web"
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error
npm run build
exec node scripts/serve.mjs "${1:-4173}"
