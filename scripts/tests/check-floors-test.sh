#!/usr/bin/env bash
# The floors check against a small tree with deliberate upward and sideways
# includes and a folder the table does not know: it must fail and name
# exactly those.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$(bash "$here/../check-floors.sh" "$here/floors-fixture/src")"
rc=$?
expected="tools/helper.cpp: the folder tools has no row in the floors table
platform/tests/upward_test.cpp:2: platform may not include shell/run.h
review/sideways.cpp:2: review may not include wordbook/import_rows.h
store/upward.cpp:3: store may not include lib/command_table.h
check-floors: includes above run against the floors (see the table in $here/../check-floors.sh)"
if [[ $rc -ne 1 || "$out" != "$expected" ]]; then
  echo "check-floors answered $rc with:"
  echo "$out"
  echo "expected 1 with:"
  echo "$expected"
  exit 1
fi
echo "check-floors rejects the fixture's upward includes"
