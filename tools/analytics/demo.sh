#!/usr/bin/env bash
# `make analytics-demo`: a local ClickHouse on 127.0.0.1 with a throwaway directory, the schema
# of schema.sql, the 13 levels played by the built-in player under three installs (three data
# directories, so three install ids) sending their events to it, then the funnel of funnel.sql.
# Everything it starts it stops, and its directory is removed at the end.
set -euo pipefail
build="${1:-build}"
game="$build/game/punchrun"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$game" ] || { echo "analytics-demo: $game is not built (make build)" >&2; exit 1; }
server="$(command -v clickhouse-server || true)"
[ -n "$server" ] || server=/usr/sbin/clickhouse-server
[ -x "$server" ] || { echo "analytics-demo: clickhouse-server is not installed (make setup)" >&2; exit 1; }

dir="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

free_port() {
  local p
  for p in $(seq "$1" $(( $1 + 500 ))); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "analytics-demo: no free port from $1" >&2; exit 1
}
http="$(free_port 28123)"
tcp="$(free_port $(( http + 1 )))"

cat > "$dir/config.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <logger><level>warning</level><log>$dir/log/server.log</log><errorlog>$dir/log/error.log</errorlog><console>0</console></logger>
  <listen_host>127.0.0.1</listen_host>
  <http_port>$http</http_port>
  <tcp_port>$tcp</tcp_port>
  <path>$dir/data/</path>
  <tmp_path>$dir/tmp/</tmp_path>
  <users_config>$dir/users.xml</users_config>
  <default_profile>default</default_profile>
  <default_database>default</default_database>
  <mark_cache_size>5368709</mark_cache_size>
  <uncompressed_cache_size>8589934</uncompressed_cache_size>
</yandex>
XML
cat > "$dir/users.xml" <<XML
<?xml version="1.0"?>
<yandex>
  <profiles><default></default></profiles>
  <users><default><password></password><networks><ip>127.0.0.1</ip></networks><profile>default</profile><quota>default</quota></default></users>
  <quotas><default></default></quotas>
</yandex>
XML

"$server" --config-file="$dir/config.xml" >"$dir/server.out" 2>&1 &
pid=$!
client() { clickhouse-client --host 127.0.0.1 --port "$tcp" "$@"; }
for _ in $(seq 200); do client -q "SELECT 1" >/dev/null 2>&1 && break; sleep 0.1; done
client -q "SELECT 1" >/dev/null || { echo "analytics-demo: ClickHouse did not start:" >&2; cat "$dir/server.out" >&2; exit 1; }
client --multiquery < "$here/schema.sql"
echo "analytics-demo: ClickHouse on 127.0.0.1:$http (data in $dir)"

endpoint="http://127.0.0.1:$http/?query=INSERT%20INTO%20punchrun.events%20FORMAT%20JSONEachRow"
runs=()
for n in 1 2 3; do
  mkdir -p "$dir/install$n"
  SDL_VIDEODRIVER=offscreen "$game" --no-render --autoplay --levels 13 --fixed-dt 0.0166667 \
    --data-dir "$dir/install$n" --analytics-endpoint "$endpoint" >"$dir/install$n.log" 2>&1 &
  runs+=($!)
done
status=0
for r in "${runs[@]}"; do wait "$r" || status=1; done
[ $status -eq 0 ] || { echo "analytics-demo: a run failed:" >&2; tail -n 5 "$dir"/install*.log >&2; exit 1; }

left=0
for n in 1 2 3; do
  left=$(( left + $("$game" --data-dir "$dir/install$n" --export-analytics | wc -l) ))
done
client -q "OPTIMIZE TABLE punchrun.events FINAL"
echo "analytics-demo: $(client -q "SELECT count() FROM punchrun.events") events from" \
  "$(client -q "SELECT uniqExact(install) FROM punchrun.events") installs stored," \
  "$(client -q "SELECT count() - uniqExact(id) FROM punchrun.events") doubled, $left still queued"
client --multiquery < "$here/funnel.sql"
