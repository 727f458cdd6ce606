#!/usr/bin/env bash
# A private MariaDB server for the tests, on 127.0.0.1 with a free port.
#
#   test-mariadb.sh start DIR   makes DIR (data, socket, log, odbcinst.ini)
#                               and starts the server; DIR/env then holds
#                               PORT, SOCKET, USER, PASSWORD, DATABASE,
#                               ODBCSYSINI and PID (NAME=value lines, the
#                               value raw to the end of its line)
#   test-mariadb.sh stop DIR    stops the server by its pid and removes DIR
#
# The test user's password holds ';', '}' and '\'' on purpose: connection
# strings and option files must quote it. The user may do everything on
# every database; a second user "limited" has no ALTER right (schema
# upgrade refusals). Databases are made in utf8mb4 (the server's default
# without a configuration is latin1).
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

stop() {
  if [ -f "$dir/pid" ]; then
    pid=$(cat "$dir/pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid"
      for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
  fi
  rm -rf "$dir"
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi
[ "$cmd" = start ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }

command -v mariadbd >/dev/null 2>&1 || [ -x /usr/sbin/mariadbd ] || { echo "mariadbd is not installed" >&2; exit 3; }
PATH=$PATH:/usr/sbin
driver=$(dpkg -L odbc-mariadb 2>/dev/null | grep '/libmaodbc\.so$' | head -1 || true)
[ -n "$driver" ] || { echo "the MariaDB ODBC driver is not installed" >&2; exit 3; }

stop
mkdir -p "$dir/data"
mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
  --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

started=0
for _ in 1 2 3 4 5; do
  port=$(free_port)
  rm -f "$dir/pid" "$dir/sock"
  setsid mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --port="$port" \
    --bind-address=127.0.0.1 --user="$(id -un)" --pid-file="$dir/pid" --log-error="$dir/err" \
    --skip-log-bin --innodb-buffer-pool-size=32M --skip-name-resolve </dev/null >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 1 200); do
    if [ -S "$dir/sock" ] && mariadb --no-defaults -S "$dir/sock" -uroot -e 'SELECT 1' >/dev/null 2>&1; then
      started=1
      break
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  [ "$started" = 1 ] && break
  kill -TERM "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
done
[ "$started" = 1 ] || { echo "mariadbd did not start (see $dir/err)" >&2; cat "$dir/err" >&2 || true; exit 1; }
echo "$server" >"$dir/pid"

password="Te;st}pa'ss"
sql_password=${password//\'/\'\'}
mariadb --no-defaults -S "$dir/sock" -uroot <<SQL
CREATE DATABASE test CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER 'tester'@'%' IDENTIFIED BY '$sql_password';
GRANT ALL PRIVILEGES ON *.* TO 'tester'@'%';
CREATE USER 'limited'@'%' IDENTIFIED BY 'limited';
GRANT SELECT, INSERT, UPDATE, DELETE ON *.* TO 'limited'@'%';
SQL

mkdir -p "$dir/odbc"
cat >"$dir/odbc/odbcinst.ini" <<INI
[MySQL ODBC 5.1 Driver]
Description=MariaDB Connector/ODBC
Driver=$driver
INI
: >"$dir/odbc/odbc.ini"

{
  echo "PORT=$port"
  echo "SOCKET=$dir/sock"
  echo "USER=tester"
  echo "PASSWORD=$password"
  echo "DATABASE=test"
  echo "ODBCSYSINI=$dir/odbc"
  echo "PID=$server"
} >"$dir/env.tmp"
mv "$dir/env.tmp" "$dir/env"
