#!/usr/bin/env bash
# Answer and next-card benchmark in browser mode: books of 200 words, 7,100 words and 7,100 words
# with 150,000 review logs, each put into a fresh chromium profile in the browser store's old
# layout; the first open, one word-list read, Enter to the feedback and "下一题" to the next card,
# and the statistics page with 100,000 logs. Prints figures, targets and ratios; it is not a test.
#
#   ./bench/browser-answer-bench.sh
#
# BENCH_CARDS (default 30) cards per pass, BENCH_ROUNDS (default 5) statistics page loads;
# BENCH_WEB_DIR names the web folder whose page is built (when its dist/ is missing or older than
# its sources) and served, by default web/ of this checkout: point it at an export of another
# commit (git archive, with node_modules linked in) to measure that one. BENCH_BEFORE_WEB_DIR names
# such a folder to compare the first opens with: each book's first open is measured on both pages
# in one run, BENCH_FIRST_OPENS (default 2) times each, taking turns; BENCH_FIRST_OPEN_ONLY=1
# measures only that. Needs Debian's chromium and the page's packages (npm ci in web/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ ! -x /usr/bin/chromium ]]; then
  echo "needs /usr/bin/chromium (apt-get install -y chromium)" >&2
  exit 2
fi
if [[ ! -d "$root/web/node_modules/playwright-core" ]]; then
  (cd "$root/web" && npm ci)
fi
exec node "$root/bench/browser-answer-bench.mjs" "$@"
