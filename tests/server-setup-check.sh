#!/usr/bin/env bash
# scripts/server-setup.sh in its test mode against a throwaway server: the database and its
# accounts made once and the same on a second run, a clerk holding only SELECT, INSERT, UPDATE
# and DELETE on the program's tables and only over TLS, a refusal over a database the script did
# not make, a nightly dump that the mariadb client loads, and the server, restarted with the
# configuration the script wrote, taking the clerk over TLS checked against the script's CA.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

TMP="$(mktemp -d /tmp/tamsaron-setup.XXXXXX)"
SOCK="$TMP/s.sock"
PORT="$(free_port)"
cleanup() { db_stop "$TMP/data" "$SOCK"; rm -rf "$TMP"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
root() { mariadb --no-defaults --socket="$SOCK" -uroot -N "$@"; }

db_init "$TMP/data"
db_start "$TMP/data" "$SOCK" "$PORT"
setup() { bash "$ROOT/scripts/server-setup.sh" --test-socket "$SOCK" --state-dir "$TMP/state" --listen 127.0.0.1 "$@"; }

first="$(setup --add-clerk somchai)"
pw="$(sed -n 's/^   account somchai@%, password: \([0-9a-f]*\) .*/\1/p' <<<"$first")"
[ -n "$pw" ] || fail "no password for the clerk in: $first"
grants_before="$(root -e "show grants for 'somchai'@'%'" | sort)"

# Again, with a second clerk: nothing made twice, nothing changed for the first.
second="$(setup --add-clerk somchai --add-clerk malee)"
grep -q "account somchai@%, password" <<<"$second" && fail "the clerk was made again"
grep -q "account malee@%, password" <<<"$second" || fail "the second clerk was not made"
[ "$(root -e "show grants for 'somchai'@'%'" | sort)" = "$grants_before" ] || fail "a second run changed the grants"
schema_tables="$(sed -n 's/^CREATE TABLE \([a-z_]*\).*/\1/p' "$ROOT/data/schema.sql" | sort)"
[ "$(root -e "select table_name from information_schema.tables where table_schema = 'tamsaron'" | sort)" = \
  "$schema_tables" ] || fail "the database does not hold the schema's tables"

# The clerk: the four rights on each of the program's tables, nothing else, TLS required.
expected="$(for t in $schema_tables; do
  echo "GRANT SELECT, INSERT, UPDATE, DELETE ON \`tamsaron\`.\`$t\` TO \`somchai\`@\`%\`"; done | sort)"
got="$(grep -v '^GRANT USAGE' <<<"$grants_before")"
[ "$got" = "$expected" ] || fail "the clerk's rights: $got"
grep -q "REQUIRE SSL" <<<"$grants_before" || fail "the clerk may connect unencrypted"

# Over a database it did not make, it refuses and changes nothing.
root -e "create database other_books"
if bash "$ROOT/scripts/server-setup.sh" --test-socket "$SOCK" --state-dir "$TMP/other" --database other_books \
     >"$TMP/refused.log" 2>&1; then fail "it ran over a database it did not make"; fi
grep -q "did not make it" "$TMP/refused.log" || fail "the refusal does not say why: $(cat "$TMP/refused.log")"
[ ! -e "$TMP/other/etc/setup-by-tamsaron" ] || fail "the refused run marked the set-up as its own"

# The nightly dump, loaded by the mariadb client, gives the rows back.
root tamsaron -e "insert into category (category) values ('ค่าแรง')"
bash "$TMP/state/sbin/tamsaron-backup"
dump="$(ls "$TMP"/state/backups/tamsaron-*.sql.gz)"
grep -q "tamsaron-backup" "$TMP/state/cron.d/tamsaron-backup" || fail "no nightly entry"
root -e "drop database tamsaron"
gunzip -c "$dump" | mariadb --no-defaults --socket="$SOCK" -uroot
[ "$(root tamsaron -e "select category from category")" = "ค่าแรง" ] || fail "the dump did not restore the rows"

# The server with the configuration the script wrote: the clerk over TLS, the certificate
# checked against the script's CA and this host's name.
db_stop "$TMP/data" "$SOCK"
cnf="$TMP/state/etc/60-tamsaron.cnf"
opts=()
while IFS=' =' read -r key value; do opts+=("--$key=$value"); done < <(grep '^ssl-' "$cnf")
db_start "$TMP/data" "$SOCK" "$PORT" "${opts[@]}"
cipher="$(printf '[client]\npassword=%s\n' "$pw" >"$TMP/clerk.cnf"; chmod 600 "$TMP/clerk.cnf"
  mariadb --defaults-extra-file="$TMP/clerk.cnf" -h127.0.0.1 -P"$PORT" -usomchai --ssl-ca="$TMP/state/etc/ca.pem" \
    --ssl-verify-server-cert -N -e "show session status like 'Ssl_cipher'" | cut -f2)"
[ -n "$cipher" ] || fail "the clerk's session is not encrypted"
if mariadb --defaults-extra-file="$TMP/clerk.cnf" -h127.0.0.1 -P"$PORT" -usomchai --skip-ssl -e "select 1" \
     >/dev/null 2>&1; then fail "the clerk logged in unencrypted"; fi
echo "server-setup: checked (clerk over $cipher)"
