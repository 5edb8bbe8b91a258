#!/usr/bin/env bash
# The seed's promises, checked on the test server: the same arguments give the same rows, an
# existing database is never filled twice, a tenth of the projects are closed, the ledger's
# project holds exactly its receipts inside one range, and amounts carry satang.
# Usage: check-seed.sh BENCH SCHEMA (the socket comes from TAMSARON_TEST_SOCKET).
set -euo pipefail
BENCH="$1"
SCHEMA="$2"
SOCK="${TAMSARON_TEST_SOCKET:?run the tests through ./test}"
SQL=(mariadb --no-defaults --socket="$SOCK" --user=root --batch --skip-column-names)
DBS=(t_bench_seed_a t_bench_seed_b)
cleanup() { for d in "${DBS[@]}"; do "${SQL[@]}" -e "drop database if exists $d" || true; done; }
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

ARGS=(--projects 40 --receipts 3000 --payments 2500 --days 500 --ledger-receipts 1200)
for d in "${DBS[@]}"; do
  "${SQL[@]}" -e "drop database if exists $d; create database $d character set utf8mb4 collate utf8mb4_unicode_ci"
  "${SQL[@]}" "$d" < "$SCHEMA"
  "$BENCH" seed --socket="$SOCK" --user=root --database="$d" "${ARGS[@]}" >/dev/null
done

for t in projects receive payments category payment_type; do
  a="$("${SQL[@]}" -e "checksum table ${DBS[0]}.$t" | cut -f2)"
  b="$("${SQL[@]}" -e "checksum table ${DBS[1]}.$t" | cut -f2)"
  [ "$a" = "$b" ] || fail "table $t differs between two seeds with the same arguments ($a, $b)"
done

if "$BENCH" seed --socket="$SOCK" --user=root --database="${DBS[0]}" "${ARGS[@]}" >/dev/null 2>&1; then
  fail "seeding a database that holds rows succeeded"
fi
[ "$("${SQL[@]}" -e "select count(*) from ${DBS[0]}.receive")" = 3000 ] || fail "a refused seed changed the rows"

q() { "${SQL[@]}" "${DBS[0]}" -e "$1"; }
[ "$(q 'select count(*) from projects where closed_project <> 0')" = 4 ] || fail "not a tenth of the projects closed"
[ "$(q 'select closed_project from projects where project_id = 1')" = 0 ] || fail "the ledger's project is closed"
[ "$(q 'select count(*) from receive where project_id = 1')" = 1200 ] || fail "the ledger's project has the wrong receipt count"
[ "$(q "select count(*) from receive where project_id = 1 and receive_date between '2026-01-01' and '2026-12-31'")" = 1200 ] \
  || fail "the ledger's receipts are not all in 2026"
[ "$(q "select count(*) from receive where receive_date < '2025-08-19' or receive_date > '2026-12-31'")" = 0 ] \
  || fail "receipts dated outside the 500 seeded days"
[ "$(q 'select count(*) from receive where receive_value * 100 <> floor(receive_value * 100)')" = 0 ] \
  || fail "amounts finer than a satang"
[ "$(q 'select count(*) from receive where receive_value <> floor(receive_value)')" -gt 2500 ] \
  || fail "hardly any amount has satang"
[ "$(q "select count(*) from projects where project_name regexp '[ก-๙]'")" = 40 ] || fail "project names are not Thai"
echo "seed checks passed"
