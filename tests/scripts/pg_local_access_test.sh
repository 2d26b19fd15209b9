#!/usr/bin/env bash
# Who may reach the local PostgreSQL of scripts/pg-local, and which of its files others may read.
#   pg_local_access_test.sh PROJECT_ROOT
# Reads the running cluster from the TARVOKIN_PG_* environment (./check provides it). The checks
# that need another local user run only as root; as anyone else they say they were skipped.
set -uo pipefail
# runuser lives in the system folders, which a root shell started with a plain PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
root=${1:?project root}
pg_local=$root/scripts/pg-local

for v in TARVOKIN_PG_DIR TARVOKIN_PG_CLUSTER TARVOKIN_PG_SOCKET TARVOKIN_PG_PORT TARVOKIN_PG_PASSWORD; do
  if [[ -z "${!v:-}" ]]; then echo "skipped: $v is not set (start scripts/pg-local and source its env)"; exit 77; fi
done
psql=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)/psql
failures=0
ok() { echo "ok - $1"; }
not_ok() { echo "not ok - $1"; failures=$((failures + 1)); }
expect() { local what=$1; shift; if "$@"; then ok "$what"; else not_ok "$what"; fi; }
is_root() { [[ $(id -u) -eq 0 ]]; }
server_user=$(is_root && echo postgres || id -un)

mode_of() { stat -c %a "$1"; }
owner_of() { stat -c %U "$1"; }
has_mode() { [[ -e "$2" && $(mode_of "$2") == "$1" ]] || { echo "  $2: mode $(mode_of "$2" 2>/dev/null || echo missing), expected $1"; return 1; }; }

# psql over the socket or TCP, never prompting: CONNINFO [ENV...]
connects() {
  local conninfo=$1; shift
  env -u PGPASSWORD "$@" PGCONNECT_TIMEOUT=10 "$psql" -X -w -At -d "$conninfo" -c 'SELECT 1' >/dev/null 2>&1
}
connects_as() { local user=$1; shift; runuser -u "$user" -- env -u PGPASSWORD "$@" PGCONNECT_TIMEOUT=10 "$psql" -X -w -At -d "$conninfo" -c 'SELECT 1' >/dev/null 2>&1; }
not() { ! "$@"; }

socket="host=$TARVOKIN_PG_SOCKET port=$TARVOKIN_PG_PORT"
tcp="host=127.0.0.1 port=$TARVOKIN_PG_PORT"

# --- files and their modes --------------------------------------------------------------------
cluster=$TARVOKIN_PG_CLUSTER
expect "env file is its owner's only" has_mode 600 "$TARVOKIN_PG_DIR/env"
expect "socket folder is the server user's only" has_mode 700 "$TARVOKIN_PG_SOCKET"
expect "socket folder belongs to $server_user" test "$(owner_of "$TARVOKIN_PG_SOCKET")" = "$server_user"
expect "data folder is the server user's only" has_mode 700 "$cluster/data"
expect "server key is the server user's only" has_mode 600 "$cluster/data/server.key"
expect "server log is its owner's only" has_mode 600 "$cluster/server.log"
expect "access rules: peer for $server_user only, password for everyone else" \
  test "$(grep -Ev '^[[:space:]]*(#|$)' "$cluster/data/pg_hba.conf" 2>/dev/null | tr -s ' ')" = \
  "$(printf 'local all %s peer\nlocal all all scram-sha-256\nhost all all 127.0.0.1/32 scram-sha-256' "$server_user")"

# --- who may connect ----------------------------------------------------------------------------
expect "kesp with its password connects over the socket" \
  connects "$socket user=kesp dbname=postgres" PGPASSWORD="$TARVOKIN_PG_PASSWORD"
expect "kesp with its password connects over TCP with TLS" \
  connects "$tcp user=kesp dbname=postgres sslmode=require" PGPASSWORD="$TARVOKIN_PG_PASSWORD"
expect "kesp without a password is refused over the socket" not connects "$socket user=kesp dbname=postgres"
expect "kesp with a wrong password is refused over the socket" \
  not connects "$socket user=kesp dbname=postgres" PGPASSWORD=wrong
expect "$server_user without a password is refused over TCP" not connects "$tcp user=$server_user dbname=postgres"
if is_root; then
  # Without runuser the checks below would pass for the wrong reason.
  has_runuser() { command -v runuser >/dev/null; }
  expect "runuser is at hand for the checks as other users" has_runuser
  expect "root is refused as postgres over the socket (peer)" not connects "$socket user=postgres dbname=postgres"
  postgres_connects() {
    runuser -u postgres -- env PGCONNECT_TIMEOUT=10 "$psql" -X -w -At -d "$socket user=postgres dbname=postgres" \
      -c 'SELECT 1' >/dev/null
  }
  expect "postgres itself connects over the socket (peer)" postgres_connects
  for user in postgres kesp; do
    conninfo="$socket user=$user dbname=postgres"
    expect "nobody cannot connect over the socket as $user, even with kesp's password" \
      not connects_as nobody PGPASSWORD="$TARVOKIN_PG_PASSWORD"
  done
else
  echo "skipped: another local user's attempt needs root (runuser); the socket folder's mode is checked above"
fi

# --- clusters of this test's own ------------------------------------------------------------------
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvokin-pg-local-test.XXXXXX")
chmod 0755 "$scratch"
cleanup() {
  for d in "$scratch/broken/pg" "${open:-}" "$scratch/closed/pg"; do
    [[ -n "$d" && -d "$d" ]] && "$pg_local" remove "$d" >/dev/null 2>&1
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# A load that fails half-way (here a demo file with a bad statement) ends start with a non-zero
# status; the next start loads everything again instead of serving what the failed load left.
mkdir -p "$scratch/broken/project"
cp -r "$root/scripts" "$root/database" "$scratch/broken/project/"
echo "SELECT no_such_column FROM no_such_table;" >>"$scratch/broken/project/database/demo.sql"
if "$scratch/broken/project/scripts/pg-local" start "$scratch/broken/pg" >"$scratch/broken.out" 2>&1; then
  not_ok "start fails when a file does not load"
else
  ok "start fails when a file does not load"
  expect "its last line names the file" grep -q "loading database/demo.sql into kesp_demo failed" <(tail -n 1 "$scratch/broken.out")
  cp "$root/database/demo.sql" "$scratch/broken/project/database/demo.sql"
  if "$scratch/broken/project/scripts/pg-local" start "$scratch/broken/pg" >>"$scratch/broken.out" 2>&1; then
    ok "the next start succeeds"
    expect "and has made the template copy the failed load never reached" connects \
      "host=127.0.0.1 port=$(cat "$scratch/broken/pg/port") user=kesp dbname=kesp_company_template" \
      PGPASSWORD="$TARVOKIN_PG_PASSWORD"
  else
    not_ok "the next start succeeds: $(tail -n 3 "$scratch/broken.out")"
  fi
fi
"$scratch/broken/project/scripts/pg-local" remove "$scratch/broken/pg" >/dev/null 2>&1

if ! is_root; then
  echo "skipped: clusters in folders the server's user (postgres) cannot enter exist only for root"
  exit $((failures > 0))
fi

# A folder the server's user can enter, with a file of the caller's already in it: the cluster
# lives there, and only what pg-local made changes owner. The folder lies deep enough that a socket
# in it would pass the 107 bytes of a socket's path: the socket gets a short folder of its own.
open=$scratch/open/$(printf 'd%.0s' {1..40})/$(printf 'e%.0s' {1..40})/pg
mkdir -p "$open"
echo mine >"$open/notes"
if "$pg_local" start "$open" >"$scratch/open.out" 2>&1; then
  ok "a cluster starts in a folder postgres can enter"
  expect "the cluster stays in the folder given" test "$("$pg_local" where "$open")" = "$open"
  expect "the folder given keeps its owner" test "$(owner_of "$open")" = root
  expect "a file already there keeps its owner" test "$(owner_of "$open/notes")" = root
  expect "the data folder belongs to postgres" test "$(owner_of "$open/data")" = postgres
  short=$(sed -n "s/^export TARVOKIN_PG_SOCKET=//p" "$open/env")
  expect "a deep folder's socket lies in a short folder" test "${#short}" -lt 80
  expect "that socket folder is postgres's only" has_mode 700 "$short"
  expect "kesp connects over that socket with its password" \
    connects "host=$short port=$(cat "$open/port") user=kesp dbname=postgres" PGPASSWORD="$TARVOKIN_PG_PASSWORD"
else
  not_ok "a cluster starts in a folder postgres can enter: $(tail -n 3 "$scratch/open.out")"
fi
"$pg_local" remove "$open" >/dev/null 2>&1

# A folder under a 0700 one (as a clone under /root): the cluster goes where postgres can reach it,
# start says where, and every command finds it there. Started from a shell whose PATH lacks the
# system folders (runuser's), as `env -i` or a plain `su` leave it.
mkdir -m 0700 "$scratch/closed"
if env PATH=/usr/bin:/bin "$pg_local" start "$scratch/closed/pg" >"$scratch/closed.out" 2>&1; then
  ok "a cluster starts for a folder postgres cannot enter"
  elsewhere=$("$pg_local" where "$scratch/closed/pg")
  expect "the cluster is kept under /var/lib/tarvokin" test "${elsewhere#/var/lib/tarvokin/pg/}" != "$elsewhere"
  expect "start says where the cluster is" grep -qF "$elsewhere" "$scratch/closed.out"
  expect "the env file is written to the folder given, its owner's only" has_mode 600 "$scratch/closed/pg/env"
  expect "the env file names the cluster's socket" grep -qF "$elsewhere/socket" "$scratch/closed/pg/env"
  expect "status finds the running cluster" "$pg_local" status "$scratch/closed/pg"
  # shellcheck disable=SC1091
  expect "kesp connects to it with its password" \
    bash -c "source '$scratch/closed/pg/env' && PGPASSWORD=\$TARVOKIN_PG_PASSWORD PGCONNECT_TIMEOUT=10 '$psql' -X -w -At \
      -d \"host=127.0.0.1 port=\$TARVOKIN_PG_PORT user=kesp dbname=kesp_demo sslmode=require\" -c 'SELECT 1' >/dev/null"
  "$pg_local" stop "$scratch/closed/pg" >/dev/null 2>&1
  expect "stop finds and stops it" not "$pg_local" status "$scratch/closed/pg"
  "$pg_local" remove "$scratch/closed/pg" >/dev/null 2>&1
  expect "remove deletes it" test ! -e "$elsewhere"
else
  not_ok "a cluster starts for a folder postgres cannot enter: $(tail -n 3 "$scratch/closed.out")"
fi

exit $((failures > 0))
