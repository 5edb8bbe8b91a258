#!/usr/bin/env bash
# Sets up the office's Tamsaron server on Debian: MariaDB listening on the address given, the
# database from data/schema.sql, an administrator, one account per clerk with only SELECT,
# INSERT, UPDATE and DELETE on the program's tables, TLS with a CA and a server certificate made
# here, and a nightly mariadb-dump kept for a week. Every step can run again; the script refuses
# to work over a database or configuration it did not make.
#
#   sudo scripts/server-setup.sh --listen 192.168.1.10 [--add-clerk somchai]...
#
# Options:
#   --listen ADDRESS     the address MariaDB listens on (this server's address on the office LAN)
#   --add-clerk NAME     an account for a clerk (repeat for more); its password is printed once
#   --admin NAME         the administrator's account (default tamsaron_admin), made once
#   --clients HOST       where clerks connect from, as MariaDB writes a host (default %)
#   --database NAME      the database (default tamsaron)
#   --test-socket PATH   test mode: use the running server at PATH as root, install nothing,
#                        restart nothing, and keep every file under --state-dir
#   --state-dir DIR      where the configuration, certificates and backups go (default /etc and
#                        /var/backups; required in test mode)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SCHEMA="$ROOT/data/schema.sql"
[ -f "$SCHEMA" ] || SCHEMA=/usr/share/tamsaron/schema.sql

LISTEN=""
ADMIN=tamsaron_admin
CLIENTS=%
DATABASE=tamsaron
SOCKET=""
STATE=""
CLERKS=()
die() { echo "server-setup: $*" >&2; exit 1; }
while [ $# -gt 0 ]; do
  case "$1" in
    --listen) LISTEN="${2:?}"; shift 2 ;;
    --add-clerk) CLERKS+=("${2:?}"); shift 2 ;;
    --admin) ADMIN="${2:?}"; shift 2 ;;
    --clients) CLIENTS="${2:?}"; shift 2 ;;
    --database) DATABASE="${2:?}"; shift 2 ;;
    --test-socket) SOCKET="${2:?}"; shift 2 ;;
    --state-dir) STATE="${2:?}"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) die "unknown option $1 (see --help)" ;;
  esac
done

# Names go into SQL and file names: letters, digits and underscores only.
valid_name() { [[ "$1" =~ ^[A-Za-z][A-Za-z0-9_]{0,31}$ ]]; }
valid_name "$DATABASE" || die "the database name '$DATABASE' may hold only letters, digits and _"
valid_name "$ADMIN" || die "the administrator's name '$ADMIN' may hold only letters, digits and _"
for c in "${CLERKS[@]}"; do valid_name "$c" || die "the clerk's name '$c' may hold only letters, digits and _"; done
[[ "$CLIENTS" =~ ^[A-Za-z0-9.%_:-]+$ ]] || die "--clients '$CLIENTS' is not a host MariaDB takes"
[ -z "$LISTEN" ] || [[ "$LISTEN" =~ ^[A-Za-z0-9.:-]+$ ]] || die "--listen '$LISTEN' is not an address"

TEST=0
if [ -n "$SOCKET" ]; then
  TEST=1
  [ -n "$STATE" ] || die "test mode needs --state-dir"
  ETC="$STATE/etc"; BACKUPS="$STATE/backups"; SBIN="$STATE/sbin"; CRON="$STATE/cron.d"
  SQL=(mariadb --no-defaults --socket="$SOCKET" -uroot --default-character-set=utf8mb4)
else
  [ "$(id -u)" -eq 0 ] || die "run as root (sudo)"
  [ -n "$LISTEN" ] || die "--listen ADDRESS is needed: the address the office's PCs reach this server at"
  ETC="${STATE:-}/etc/mysql/tamsaron"; BACKUPS="${STATE:-}/var/backups/tamsaron"
  SBIN="${STATE:-}/usr/local/sbin"; CRON="${STATE:-}/etc/cron.d"
  SQL=(mariadb --default-character-set=utf8mb4)
fi
MARKER="$ETC/setup-by-tamsaron"
CNF="${STATE:-}/etc/mysql/mariadb.conf.d/60-tamsaron.cnf"
[ $TEST -eq 1 ] && CNF="$ETC/60-tamsaron.cnf"

step() { echo "== $*"; }

if [ $TEST -eq 0 ]; then
  step "MariaDB"
  if ! dpkg-query -W -f='${Status}' mariadb-server 2>/dev/null | grep -q 'install ok installed'; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mariadb-server mariadb-client openssl
  fi
  systemctl enable --now mariadb >/dev/null
fi

# Another set-up's database or configuration is left alone.
db_exists="$("${SQL[@]}" -N -e "select count(*) from information_schema.schemata where schema_name = '$DATABASE'")"
if [ ! -f "$MARKER" ]; then
  [ "$db_exists" = 0 ] || die "the database '$DATABASE' exists but this script did not make it; nothing was changed"
  [ ! -e "$CNF" ] || die "$CNF exists but this script did not write it; nothing was changed"
fi
mkdir -p "$ETC" "$BACKUPS" "$SBIN" "$CRON"
chmod 700 "$ETC" "$BACKUPS"
echo "database=$DATABASE" >"$MARKER"

step "TLS: a CA and a server certificate"
if [ ! -f "$ETC/ca.pem" ]; then
  openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -subj "/CN=Tamsaron office CA" \
    -keyout "$ETC/ca-key.pem" -out "$ETC/ca.pem" 2>/dev/null
fi
names="DNS:localhost,DNS:$(hostname),IP:127.0.0.1"
if [ -n "$LISTEN" ]; then
  if [[ "$LISTEN" =~ ^[0-9.]+$ || "$LISTEN" == *:* ]]; then names="$names,IP:$LISTEN"; else names="$names,DNS:$LISTEN"; fi
fi
# A new certificate only when the names it must carry changed.
if [ ! -f "$ETC/server-cert.pem" ] || [ "$(cat "$ETC/server-names" 2>/dev/null)" != "$names" ]; then
  openssl req -newkey rsa:3072 -nodes -subj "/CN=${LISTEN:-$(hostname)}" \
    -keyout "$ETC/server-key.pem" -out "$ETC/server.csr" 2>/dev/null
  printf 'subjectAltName=%s\n' "$names" >"$ETC/server.ext"
  openssl x509 -req -in "$ETC/server.csr" -CA "$ETC/ca.pem" -CAkey "$ETC/ca-key.pem" -CAcreateserial \
    -days 3650 -extfile "$ETC/server.ext" -out "$ETC/server-cert.pem" 2>/dev/null
  echo "$names" >"$ETC/server-names"
  rm -f "$ETC/server.csr"
fi
chmod 600 "$ETC/ca-key.pem" "$ETC/server-key.pem"
[ $TEST -eq 1 ] || chown mysql: "$ETC/server-key.pem"

step "the server's configuration: $CNF"
{
  echo "# Written by Tamsaron's server-setup.sh; it rewrites this file."
  echo "[mariadbd]"
  [ -n "$LISTEN" ] && echo "bind-address = $LISTEN"
  echo "character-set-server = utf8mb4"
  echo "collation-server = utf8mb4_unicode_ci"
  echo "ssl-ca = $ETC/ca.pem"
  echo "ssl-cert = $ETC/server-cert.pem"
  echo "ssl-key = $ETC/server-key.pem"
} >"$CNF.new"
if ! cmp -s "$CNF.new" "$CNF" 2>/dev/null; then
  mv "$CNF.new" "$CNF"
  [ $TEST -eq 1 ] || systemctl restart mariadb
else
  rm -f "$CNF.new"
fi

step "the database $DATABASE"
if [ "$db_exists" = 0 ]; then
  "${SQL[@]}" -e "create database \`$DATABASE\` character set utf8mb4 collate utf8mb4_unicode_ci"
  "${SQL[@]}" "$DATABASE" <"$SCHEMA"
fi
tables="$("${SQL[@]}" -N -e "select table_name from information_schema.tables where table_schema = '$DATABASE' and table_name in ('projects','receive','payments','category','payment_type','company')")"

random_password() { od -An -N18 -tx1 /dev/urandom | tr -d ' \n'; }
# account NAME HOW: made once with a new password, printed here and kept nowhere.
account() {
  local exists
  exists="$("${SQL[@]}" -N -e "select count(*) from mysql.user where user = '$1' and host = '$2'")"
  if [ "$exists" = 0 ]; then
    local pw; pw="$(random_password)"
    printf "create user '%s'@'%s' identified by '%s' %s;" "$1" "$2" "$pw" "$3" | "${SQL[@]}"
    echo "   account $1@$2, password: $pw   (shown once: hand it to its owner)"
  else
    "${SQL[@]}" -e "alter user '$1'@'$2' $3"
  fi
}

step "the administrator $ADMIN"
account "$ADMIN" localhost ""
"${SQL[@]}" -e "grant all privileges on \`$DATABASE\`.* to '$ADMIN'@'localhost' with grant option"

for clerk in "${CLERKS[@]}"; do
  step "the clerk $clerk (from $CLIENTS)"
  # Reading and changing rows of the program's tables, over TLS only.
  account "$clerk" "$CLIENTS" "require ssl"
  for t in $tables; do
    "${SQL[@]}" -e "grant select, insert, update, delete on \`$DATABASE\`.\`$t\` to '$clerk'@'$CLIENTS'"
  done
done

step "the nightly backup: $BACKUPS, one file a weekday"
if [ $TEST -eq 1 ]; then dump="mariadb-dump --no-defaults --socket=$SOCKET -uroot"; else dump="mariadb-dump"; fi
cat >"$SBIN/tamsaron-backup.new" <<EOF
#!/bin/sh
# Written by Tamsaron's server-setup.sh: the database in one consistent snapshot, one file per
# weekday, so the last seven nights are kept.
set -e
umask 077
out="$BACKUPS/$DATABASE-\$(date +%u-%a).sql.gz"
$dump --single-transaction --routines --triggers --default-character-set=utf8mb4 --databases $DATABASE | gzip >"\$out.new"
mv "\$out.new" "\$out"
EOF
chmod 700 "$SBIN/tamsaron-backup.new"
mv "$SBIN/tamsaron-backup.new" "$SBIN/tamsaron-backup"
echo "30 1 * * * root $SBIN/tamsaron-backup" >"$CRON/tamsaron-backup"

step "done"
echo "Copy $ETC/ca.pem to each PC and choose it as \"ไฟล์ใบรับรอง CA\" with"
echo "\"บังคับเข้ารหัสและตรวจสอบเซิร์ฟเวอร์\" in the program's connection dialog:"
cat "$ETC/ca.pem"
