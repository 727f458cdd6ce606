#!/usr/bin/env bash
# The demo restaurant's evening on a copy of a demo data folder, with its
# peers: the fiscal printer (tools/fiscal-sim on a pseudo-terminal, COM1),
# the card terminal (tools/terminal-fake on 127.0.0.1), the kitchen's,
# the bar's and the bills' printers (demo/printer-listener.py on
# 127.0.0.1, each print-out kept as bytes and as text), the modem of
# the caller ID (demo/modem-line.py on a pseudo-terminal, COM2) and the
# counter's scale (tools/scale-sim on a pseudo-terminal, COM3). Every
# peer ends when the evening ends.
#
# Headless, the waiters' station plays demo/scripts/restaurant-evening.txt
# and the kitchen's station (-wh=kuchnia, on the same folder)
# demo/scripts/restaurant-evening-kitchen.txt; then the guests' display
# (reklama) shows the pre-bill's receipt, and the steps are printed with
# their pictures and print-outs (demo/evening-summary.py).
# With --window both stations open in real windows for a person to play
# the evening by hand; without a display it says so and ends with 5.
#
# Usage: demo/run-evening.sh DATA-FOLDER OUT-FOLDER [--window]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin="${MESORA_BIN_DIR:-$here/../build/bin}"
data=${1:?usage: run-evening.sh DATA-FOLDER OUT-FOLDER [--window]}
out=${2:?usage: run-evening.sh DATA-FOLDER OUT-FOLDER [--window]}
mode=${3:-}
if [ "$mode" = "--window" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Brak ekranu (DISPLAY): okno restauracji nie może się otworzyć." >&2
  exit 5
fi

rm -rf "$out"
mkdir -p "$out/pictures" "$out/print"
cp -r "$data/." "$out/data/"

peers=()
stop_peers() {
  for p in "${peers[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${peers[@]}"; do wait "$p" 2>/dev/null || true; done
  peers=()
}
trap stop_peers EXIT

python3 "$here/printer-listener.py" --folder "$out/print" --ports "$out/ports" kuchnia bar rachunki &
peers+=($!)
"$bin/terminal-fake" --address "$out/terminal" --journal "$out/terminal.journal" >"$out/terminal.log" 2>&1 &
peers+=($!)
"$bin/fiscal-sim" --memory "$out/fiscal.mem" --link "$out/fiscal.pty" --printouts "$out/print/paragony.bin" \
  >"$out/fiscal.log" 2>&1 &
peers+=($!)
"$bin/scale-sim" --weight 0.350 --link "$out/scale.pty" --state "$out/scale.state" >"$out/scale.log" 2>&1 &
peers+=($!)
for _ in $(seq 200); do
  [ -s "$out/ports" ] && [ -s "$out/terminal" ] && [ -e "$out/fiscal.pty" ] && [ -e "$out/scale.pty" ] && break
  sleep 0.05
done
if ! [ -s "$out/ports" ] || ! [ -s "$out/terminal" ] || ! [ -e "$out/fiscal.pty" ] || ! [ -e "$out/scale.pty" ]; then
  echo "run-evening.sh: the printers, the card terminal, the fiscal printer or the scale did not start" >&2
  exit 1
fi
port() { awk -v n="$1" '$1 == n { print $2 }' "$out/ports"; }
"$bin/mesora_make_demo" --evening "$out/data" "$(port kuchnia)" "$(port bar)" "$(port rachunki)"
# The caller ID's modem on COM2.
printf '[CallerID]\r\nPort=2,0,0,0,0\r\nParam=1,t01s.txt,baza.mdb\r\n' >>"$out/data/Lodrik.INI"

export ORVANTA_DATA="$out/data"
export ORVANTA_COM1="$out/fiscal.pty" ORVANTA_FISCAL_COM=1
# The counter's scale on COM3.
export ORVANTA_COM3="$out/scale.pty" ORVANTA_SCALE=3
export ORVANTA_TERMINAL
ORVANTA_TERMINAL=$(cat "$out/terminal")
# The bills are the guests' own: no contractor is chosen for a receipt.
export ORVANTA_CONTRACTORS="${ORVANTA_CONTRACTORS:-0,0,0,0}"
host="$bin/orvanta"

if [ "$mode" = "--window" ]; then
  echo "Restauracja w oknie: stanowisko kelnerów (Anna PIN 1111, Bartek 2222, kierownik 3333) i ekran kuchni."
  echo "Wydruki: $out/print"
  (cd "$out/data" && ORVANTA_COMPUTER=KUCHNIA "$host" --window -wh=kuchnia) >"$out/kitchen.log" 2>&1 &
  kitchen=$!
  peers+=("$kitchen")
  status=0
  # The start screen opens first (unless the switches given name a script).
  start=(--script "$here/scripts/restaurant-window.txt")
  for a in "${@:4}"; do [ "$a" = "--script" ] && start=(); done
  (cd "$out/data" && python3 "$here/modem-line.py" -- "$host" --window "${start[@]}" "${@:4}") || status=$?
  exit $status
fi

(cd "$out/data" && ORVANTA_COMPUTER=KUCHNIA "$host" --headless -wh=kuchnia \
  --script "$here/scripts/restaurant-evening-kitchen.txt" --pictures "$out/pictures") >"$out/kitchen.log" 2>&1 &
kitchen=$!
status=0
(cd "$out/data" && python3 "$here/modem-line.py" -- "$host" --headless \
  --script "$here/scripts/restaurant-evening.txt" --pictures "$out/pictures") >"$out/waiter.log" 2>&1 || status=$?
kitchenStatus=0
wait "$kitchen" || kitchenStatus=$?
stop_peers
# The kitchen program ends with 1 when the cook leaves it (4: a step failed).
if [ "$status" -ne 0 ] || [ "$kitchenStatus" -ne 1 ]; then
  echo "run-evening.sh: the waiters' station ended with $status, the kitchen's with $kitchenStatus" >&2
  cat "$out/waiter.log" "$out/kitchen.log" >&2
  exit 1
fi

# The fiscal printer's receipts as text.
python3 "$here/printer-listener.py" --decode "$out/print/paragony.bin" "$out/print/paragony.txt"
# The guests' display: the pre-bill's receipt as the sales program sends it.
python3 "$here/evening-summary.py" --display-script "$out/display.txt" "$out"
"$bin/reklama" --pr2 --script "$out/display.txt" --pictures "$out/pictures" /p "$here/display/reklama.ini" \
  /r 800,600 >"$out/display.log" 2>&1 || { cat "$out/display.log" >&2; exit 1; }

python3 "$here/evening-summary.py" "$out"
