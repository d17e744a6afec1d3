#!/usr/bin/env bash
# Starts a throw-away PostgreSQL cluster on 127.0.0.1 for the tests and
# prints the QUOVIX_TEST_PG value; "stop DIR" removes it again.
# PostgreSQL refuses to run as root, so as root it runs as user postgres.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "no PostgreSQL server installed" >&2; exit 1; }
as() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

if [ "${1:-}" = stop ]; then
  dir=$2
  as "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  exit 0
fi

dir=$(mktemp -d /tmp/quovix-pg.XXXXXX)
[ "$(id -u)" -eq 0 ] && chown postgres "$dir"
as "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 \
  || { cat "$dir/initdb.log" >&2; exit 1; }
# The superuser the tests connect as is trusted on loopback; any other role
# gives its password, as on a real server. quovix_refused has no entry
# (pg_hba refusal), to show what an administrator sees then.
cat >"$dir/data/pg_hba.conf" <<'HBA'
local all all                   trust
host  all postgres       127.0.0.1/32 trust
host  all quovix_refused 127.0.0.1/32 reject
host  all all            127.0.0.1/32 scram-sha-256
HBA
for try in 1 2 3 4 5; do
  port=$(( 20000 + RANDOM % 30000 ))
  if as "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
       -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=50" \
       start >/dev/null; then
    echo "dir=$dir"
    echo "pg=host=127.0.0.1 port=$port user=postgres"
    exit 0
  fi
done
cat "$dir/server.log" >&2
exit 1
