#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo restaurant's data folder
# when it is missing and runs the host with the module on it, headless.
# Then a short scripted tour of the screens, headless (pictures in
# build/demo-tour), and the restaurant's evening on a copy of the data
# (demo/run-evening.sh: the waiters' and the kitchen's stations with the
# fiscal printer, the card terminal, the printers and the caller ID's
# modem; pictures and print-outs in build/demo-evening), each step printed
# with its pictures and print-outs. It always ends by itself.
# With --window the same restaurant, with the same peers, opens in real
# windows (the waiters' station and the kitchen's) for a person to play
# the evening; without a display it says so and ends with 5.
# Usage: scripts/run-demo.sh [--window] [host switches...]   e.g. -wh=kuchnia
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
window=0
if [ "${1:-}" = "--window" ]; then
  window=1
  shift
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Brak ekranu (DISPLAY): okno restauracji nie może się otworzyć." >&2
    exit 5
  fi
fi
scripts/install-packages.sh
cmake --preset default >/dev/null
cmake --build --preset default
data="${ORVANTA_DATA:-$top/build/demo-data}"
if [ ! -d "$data" ]; then
  "$top/demo/make-demo-data.sh" "$data"
fi
if [ "$window" = 1 ]; then
  exec "$top/demo/run-evening.sh" "$data" "$top/build/demo-evening" --window "$@"
fi
export ORVANTA_DATA="$data"
status=0
"$top/build/bin/orvanta" --headless "$@" || status=$?
# The demo's catalogue as the order screen loads it when it opens (the
# module log's line about it).
if "$top/build/bin/mesora_make_demo" --show "$data" >/dev/null; then
  grep -h "Katalog" "$data/LOG/MESORA.LOG" 2>/dev/null | tail -1 || true
fi
# The tour of the screens.
tour="$top/build/demo-tour"
mkdir -p "$tour"
rm -f "$tour"/tour-*.png
"$top/build/bin/orvanta" --headless --script "$top/demo/scripts/tour.txt" --pictures "$tour" >"$tour/tour.log" 2>&1 ||
  { cat "$tour/tour.log"; status=1; }
echo "Obrazy ekranów:"
for picture in "$tour"/tour-*.png; do
  [ -e "$picture" ] && echo "  $picture"
done
# The evening, on a copy of the demo's data (the demo's folder stays as it
# was made, so the next run starts the same).
echo "Wieczór w restauracji (build/demo-evening):"
started=$(date +%s%N)
"$top/demo/run-evening.sh" "$data" "$top/build/demo-evening" || status=1
ms=$((($(date +%s%N) - started) / 1000000))
printf 'Czas wieczoru: %d.%03d s\n' $((ms / 1000)) $((ms % 1000))
exit $status
