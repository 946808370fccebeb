#!/usr/bin/env bash
# How right are the speed test's numbers? Two network namespaces joined by a veth pair, each side's
# egress held to a known rate with tbf; kestrova-speedserver in one namespace, the program's own
# engine (kestrova-speedtest-driver) in the other; iperf3 (4 streams, 8 s, first second left out)
# and one curl download over the same link for comparison. Needs root; a Release build with
# -DKESTROVA_BENCH=ON.
#
#   run.sh [--rates 10,50,200,1000] [--check] [--gso] [--driver PATH] [--server PATH]
#
# The veths send one segment per packet so their counters see every frame's headers; that costs CPU,
# and on a busy machine the fastest rates end up CPU bound. --gso leaves segmentation offload on: rates
# then reach further, but the counters see one header per 64 KB, so the wire ratios read low.
#
# --check: the pass/fail form (CTest label "accuracy"): at 50 Mbit/s our download must lie within
# 0.90-1.02 of iperf3's (our one-second-late mark sits at the link's goodput ceiling, where iperf3's
# four streams through tbf lose about a percent to retransmits, so "at most 1.00" fails by noise). A
# metered test at 1000 Mbit/s must count at most 64,000,000 bytes per direction, make at most 16
# requests per direction at the server, and cost on the wire what curl costs for the same payload
# over the same link in the same run (16 requests of 4,000,000 bytes each way, 4 at a time, as the
# engine asks for them), within 3 % and 1 MB for the probes and handshakes: the acknowledgements and
# retransmits the kernel adds are the link's, not the engine's, and differ from kernel to kernel.
# Exit 77 when the bench can't run here.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
rates=10,50,200,1000
check=0
segs=1
driver=$root/build-bench/tools/kestrova-speedtest-driver
server=$root/build-bench/tools/kestrova-speedserver
while [ $# -gt 0 ]; do
  case $1 in
    --rates) rates=$2; shift 2 ;;
    --check) check=1; shift ;;
    --gso) segs=65535; shift ;;
    --driver) driver=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    -h|--help) echo "usage: $0 [--rates 10,50,200,1000] [--check] [--gso] [--driver PATH] [--server PATH]"; exit 0 ;;
    *) echo "usage: $0 [--rates 10,50,200,1000] [--check] [--gso] [--driver PATH] [--server PATH]" >&2; exit 2 ;;
  esac
done

skip() { echo "skipped: $*" >&2; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "network namespaces and tc need root"
for tool in "$driver" "$server"; do
  [ -x "$tool" ] || skip "$tool is not built (cmake -DKESTROVA_BENCH=ON -DCMAKE_BUILD_TYPE=Release)"
done
command -v ip >/dev/null && command -v tc >/dev/null || skip "iproute2 (ip, tc) is missing"
command -v python3 >/dev/null || skip "python3 is missing"
if ! command -v iperf3 >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y iperf3 >/dev/null 2>&1 ||
    { apt-get update >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y iperf3 >/dev/null 2>&1; } ||
    skip "iperf3 is missing and could not be installed"
fi

# Names carry our process id, so a run never touches another's namespaces; ones left by a run that
# was killed outright (SIGKILL gives no chance to clean up) are removed here.
for ns in $(ip netns list 2>/dev/null | awk '/^kestrova-bench-/ {print $1}'); do
  owner=${ns#kestrova-bench-}; owner=${owner%%-*}
  kill -0 "$owner" 2>/dev/null || ip netns del "$ns" 2>/dev/null || true
done
nsS=kestrova-bench-$$-server
nsC=kestrova-bench-$$-client
vethS=kbs$$
vethC=kbc$$
addrS=192.0.2.1
addrC=192.0.2.2
work=$(mktemp -d)
# Processes of ours that may be running; each is cleared once it has ended, so that cleaning up
# never signals a process id that has since been given to someone else.
server_pid=
iperf_server_pid=
running=

cleanup() {
  local pid ns
  for pid in $running $server_pid $iperf_server_pid; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  # Anything still running inside our namespaces would keep them alive after they are deleted.
  for ns in "$nsS" "$nsC"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
  done
  ip netns del "$nsS" 2>/dev/null || true
  ip netns del "$nsC" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Runs a command in the background with its output in a file and waits for it: bash acts on a trapped
# signal only once a foreground command has returned, but at once during `wait`.
run() {
  local out=$1; shift
  "$@" >"$out" &
  running=$!
  local rc=0
  wait "$running" || rc=$?
  running=
  return "$rc"
}

ip netns add "$nsS" 2>"$work/err" || skip "cannot make network namespaces: $(cat "$work/err")"
ip netns add "$nsC" 2>"$work/err" || skip "cannot make network namespaces: $(cat "$work/err")"
ip link add "$vethS" type veth peer name "$vethC" 2>"$work/err" || skip "cannot make a veth pair: $(cat "$work/err")"
ip link set "$vethS" netns "$nsS"
ip link set "$vethC" netns "$nsC"
ip -n "$nsS" link set "$vethS" mtu 1500 gso_max_segs "$segs" up
ip -n "$nsC" link set "$vethC" mtu 1500 gso_max_segs "$segs" up
ip -n "$nsS" link set lo up
ip -n "$nsC" link set lo up
ip -n "$nsS" addr add "$addrS/24" dev "$vethS"
ip -n "$nsC" addr add "$addrC/24" dev "$vethC"

# Holds each side's egress to `rate` Mbit/s; 0 lifts the limit.
shape() {
  local rate=$1 ns dev burst
  burst=$(( rate * 1000000 / 8 / 100 ))  # 10 ms of data
  [ "$burst" -ge 32768 ] || burst=32768
  for pair in "$nsS:$vethS" "$nsC:$vethC"; do
    ns=${pair%%:*}; dev=${pair#*:}
    tc -n "$ns" qdisc del dev "$dev" root 2>/dev/null || true
    [ "$rate" -eq 0 ] || tc -n "$ns" qdisc add dev "$dev" root tbf rate "${rate}mbit" burst "$burst" latency 25ms
  done
}

# Starts a speed server in the server namespace; sets server_pid, server_port, server_out.
start_server() {
  server_out=$work/server.$RANDOM
  ip netns exec "$nsS" "$server" --listen "$addrS" --ca-out "$work/ca.pem" >"$server_out" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    server_port=$(head -n 1 "$server_out" 2>/dev/null || true)
    [ -n "$server_port" ] && [ -s "$work/ca.pem" ] && return 0
    sleep 0.05
  done
  echo "the speed server did not start: $(cat "$server_out")" >&2
  exit 1
}

# Stops it; server_seen holds what it saw (requests-down=… requests-up=…).
stop_server() {
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=
  server_seen=$(sed -n 2p "$server_out")
}

ip netns exec "$nsS" iperf3 -s >/dev/null 2>&1 &
iperf_server_pid=$!
sleep 0.3

driver_run() {  # driver_run OUTFILE [options]
  local out=$1; shift
  run "$out" ip netns exec "$nsC" "$driver" --connect "$addrS:$server_port" --ca "$work/ca.pem" --wire "$vethC" "$@"
}
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" | head -n 1; }

iperf() {  # iperf [-R]: four streams, 8 s, first second left out; sets iperf_bps (received)
  run "$work/iperf.json" ip netns exec "$nsC" iperf3 -c "$addrS" -P 4 -t 8 -O 1 -J "$@"
  iperf_bps=$(python3 -c 'import json,sys; print("%.0f" % json.load(open(sys.argv[1]))["end"]["sum_received"]["bits_per_second"])' "$work/iperf.json")
}

curl_down() {  # one HTTP/1.1 download of about 8 s at the link rate (the server refuses 100 MB or more)
  local rate=$1 bytes
  bytes=$(( rate * 1000000 / 8 * 8 * 95 / 100 ))
  [ "$bytes" -lt 99000000 ] || bytes=99000000
  run "$work/curl.out" ip netns exec "$nsC" curl -s -o /dev/null --http1.1 --cacert "$work/ca.pem" \
    --connect-to "intl.test:443:$addrS:$server_port" -w '%{speed_download}' "https://intl.test/__down?bytes=$bytes"
  curl_bps=$(awk '{printf "%.0f", $1 * 8}' "$work/curl.out")
}

# IP bytes both ways so far on the client's veth (its counters less each frame's Ethernet header), as
# the driver counts them.
wire_now() {
  ip netns exec "$nsC" cat /sys/class/net/"$vethC"/statistics/{rx_bytes,tx_bytes,rx_packets,tx_packets} |
    paste -sd ' ' | awk '{ printf "%.0f", $1 + $2 - 14 * ($3 + $4) }'
}

# curl_batch down|up: what the metered test moves in one direction, through curl: 16 requests of
# 4,000,000 bytes, 4 at a time on kept-alive connections, on a fresh server. Sets batch_payload (bytes
# moved) and batch_wire (wire bytes, including what was still in flight half a second after).
curl_batch() {
  local direction=$1 before args=() i
  [ -s "$work/zeros" ] || head -c 4000000 /dev/zero >"$work/zeros"
  if [ "$direction" = up ]; then
    args=(--data-binary @"$work/zeros" -H 'Content-Type: application/octet-stream' -w '%{size_upload}\n')
    for i in $(seq 16); do args+=(-o /dev/null https://intl.test/__up); done
  else
    args=(-w '%{size_download}\n')
    for i in $(seq 16); do args+=(-o /dev/null "https://intl.test/__down?bytes=4000000"); done
  fi
  start_server
  before=$(wire_now)
  run "$work/batch.out" ip netns exec "$nsC" curl -s --http1.1 --parallel --parallel-max 4 --cacert "$work/ca.pem" \
    --connect-to "intl.test:443:$addrS:$server_port" "${args[@]}" 2>"$work/batch.err" || true
  sleep 0.5
  batch_wire=$(( $(wire_now) - before ))
  stop_server
  batch_payload=$(awk '{ n += $1 } END { printf "%.0f", n }' "$work/batch.out")
}

mbit() { awk -v v="$1" 'BEGIN { if (v < 0) print "--"; else printf "%.1f", v / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a < 0 || b <= 0) print "--"; else printf "%.3f", a / b }'; }
per_gb() { awk -v c="$1" -v b="$2" 'BEGIN { if (b <= 0) print "--"; else printf "%.2f", c / (b / 1e9) }'; }

# The metered test as the tab runs it (probes, 64 MB per direction at most), on a fresh server so its
# request counts are this run's alone. Sets metered to: bytes_used wire_bytes down_bps up_bps
# requests-down requests-up download_used upload_used download_wire upload_wire
metered_run() {
  start_server
  local line seen
  driver_run "$work/run.out" --run
  line=$(cat "$work/run.out")
  stop_server
  seen=$server_seen
  metered="$(field bytes_used <<<"$line") $(field wire_bytes <<<"$line") $(field download_bps <<<"$line")"
  metered+=" $(field upload_bps <<<"$line") $(field requests-down <<<"$seen") $(field requests-up <<<"$seen")"
  metered+=" $(field download_used <<<"$line") $(field upload_used <<<"$line")"
  metered+=" $(field download_wire <<<"$line") $(field upload_wire <<<"$line")"
}

if [ "$check" -eq 1 ]; then
  status=0
  shape 50
  start_server
  driver_run "$work/ours.out" --direction download
  ours=$(field rate_bps <"$work/ours.out")
  stop_server
  iperf -R
  reference=$iperf_bps
  r=$(ratio "$ours" "$reference")
  echo "50 Mbit/s: our download $(mbit "$ours"), iperf3 $(mbit "$reference") Mbit/s, ratio $r"
  awk -v r="$r" 'BEGIN { exit !(r != "--" && r >= 0.90 && r <= 1.02) }' || { echo "FAIL: ratio outside 0.90-1.02"; status=1; }

  shape 1000
  metered_run
  read -r used wire _ _ down up d_used u_used d_wire u_wire <<<"$metered"
  curl_batch down; c_d_payload=$batch_payload; c_d_wire=$batch_wire
  curl_batch up; c_u_payload=$batch_payload; c_u_wire=$batch_wire
  # What curl's wire per payload byte would make of the bytes the engine counted, with 3 % for the
  # spread of retransmits between two runs and 1 MB for the five probes and the handshakes.
  limit=$(awk -v du="$d_used" -v uu="$u_used" -v cdp="$c_d_payload" -v cdw="$c_d_wire" -v cup="$c_u_payload" \
    -v cuw="$c_u_wire" 'BEGIN { if (cdp <= 0 || cup <= 0) print -1; else printf "%.0f", (du * cdw / cdp + uu * cuw / cup) * 1.03 + 1000000 }')
  echo "metered at 1000 Mbit/s: ${used} bytes counted ($d_used down, $u_used up; budget 64000000 each), requests $down down / $up up"
  echo "metered at 1000 Mbit/s: wire÷counted $(ratio "$d_wire" "$d_used") down, $(ratio "$u_wire" "$u_used") up;" \
    "curl over the same link $(ratio "$c_d_wire" "$c_d_payload") down, $(ratio "$c_u_wire" "$c_u_payload") up;" \
    "${wire} bytes on the wire (limit $limit)"
  [ "$d_used" -gt 0 ] && [ "$u_used" -gt 0 ] || { echo "FAIL: nothing counted in a direction"; status=1; }
  [ "$d_used" -le 64000000 ] && [ "$u_used" -le 64000000 ] || { echo "FAIL: more than 64000000 bytes counted in a direction"; status=1; }
  [ "$down" -le 16 ] && [ "$up" -le 16 ] || { echo "FAIL: more than 16 requests in a direction"; status=1; }
  [ "$c_d_payload" -eq 64000000 ] && [ "$c_u_payload" -eq 64000000 ] ||
    { echo "FAIL: curl moved $c_d_payload down and $c_u_payload up, not 64000000 each"; status=1; }
  [ "$limit" -ge 0 ] && [ "$wire" -le "$limit" ] || { echo "FAIL: more than $limit bytes on the wire"; status=1; }
  exit $status
fi

rows=()
IFS=, read -ra list <<<"$rates"
for rate in "${list[@]}"; do
  shape "$rate"
  start_server
  driver_run "$work/ours.out"
  out=$(cat "$work/ours.out")
  stop_server
  down=$(grep '^direction=download' <<<"$out")
  up=$(grep '^direction=upload' <<<"$out")
  d_rate=$(field rate_bps <<<"$down"); u_rate=$(field rate_bps <<<"$up")
  d_bytes=$(field bytes <<<"$down"); u_bytes=$(field bytes <<<"$up")
  iperf -R; i_down=$iperf_bps
  iperf; i_up=$iperf_bps
  start_server
  curl_down "$rate"; c_down=$curl_bps
  stop_server
  metered_run
  read -r m_used m_wire m_down m_up m_rd m_ru _ <<<"$metered"
  rows+=("$(printf '%5s %7s | %7s %7s | %7s %7s | %7s | %6s %6s | %6s %6s | %5s %5s | %7s %7s %6.1f %6.1f %2s/%-2s' \
    "$rate" "$(awk -v l="$rate" 'BEGIN { printf "%.1f", l * 1448 / 1514 }')" "$(mbit "$d_rate")" "$(mbit "$u_rate")" "$(mbit "$i_down")" "$(mbit "$i_up")" "$(mbit "$c_down")" \
    "$(ratio "$d_rate" "$i_down")" "$(ratio "$u_rate" "$i_up")" \
    "$(ratio "$(field wire_bytes <<<"$down")" "$d_bytes")" "$(ratio "$(field wire_bytes <<<"$up")" "$u_bytes")" \
    "$(per_gb "$(field cpu_s <<<"$down")" "$d_bytes")" "$(per_gb "$(field cpu_s <<<"$up")" "$u_bytes")" \
    "$(mbit "$m_down")" "$(mbit "$m_up")" "$(awk -v b="$m_used" 'BEGIN{print b/1e6}')" \
    "$(awk -v b="$m_wire" 'BEGIN{print b/1e6}')" "$m_rd" "$m_ru")")
  # Each side's ticks and the engine thread's longest stall, for the record.
  echo "$rate Mbit/s: $(sed -n 's/.*\(ticks=.*\)/\1/p' <<<"$down" | tr '\n' ' ')| upload $(sed -n 's/.*\(ticks=.*\)/\1/p' <<<"$up")" >&2
done

echo
echo "Mbit/s of payload; ceiling = link x 1448/1514 (TCP payload per frame); ratios against iperf3's four"
echo "streams; wire = IP bytes both ways on the client's veth; requests = transfers the server saw (GET down / POST up)"
echo " link ceiling |   ours: down      up | iperf3 down     up |    curl | ÷iperf3 down   up | wire÷counted d  u | CPU s/GB d   u | metered: down      up  MB used  MB wire  requests"
for row in "${rows[@]}"; do echo "$row"; done

# The engine's thread during a transfer at full loopback speed (no link limit, server in-process).
echo
echo "Full-rate loopback (engine thread): 0.25 s tick deviation and 16 ms timer stalls"
echo "(none: the same watch with nothing running, for what the machine's own load costs)"
run "$work/loopback.out" ip netns exec "$nsC" "$driver" --loopback --baseline
sed -e 's/^direction=\([a-z]*\) bytes=[^ ]* rate_bps=\([^ ]*\).*\(ticks=.*\)/\1 rate_bps=\2 \3/' "$work/loopback.out"
