#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo restaurant's data folder
# when it is missing and runs the host with the module on it, headless.
# Then a short scripted tour of the screens, headless, writes its pictures
# into build/demo-tour and prints their paths. It always ends by itself;
# build/bin/orvanta --window opens the same screens in a real window.
# Usage: scripts/run-demo.sh [host switches...]   e.g. -wh=kuchnia
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-packages.sh
cmake --preset default >/dev/null
cmake --build --preset default
data="${ORVANTA_DATA:-$top/build/demo-data}"
if [ ! -d "$data" ]; then
  "$top/demo/make-demo-data.sh" "$data"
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
# The waiter's work on table 5, on a copy of the demo's data (the demo's
# folder stays as it was made, so the next run starts the same), run in
# that copy (the station's call log goes into its working folder). The
# station identifies callers by a modem on COM2: a modem on a
# pseudo-terminal (demo/modem-line.py), whose line rings once.
work=$(mktemp -d)
cp -r "$data/." "$work/"
printf '[CallerID]\r\nPort=2,0,0,0,0\r\nParam=1,t01s.txt,baza.mdb\r\n' >>"$work/Lodrik.INI"
rm -f "$tour"/waiter-*.png
(cd "$work" && ORVANTA_DATA="$work" python3 "$top/demo/modem-line.py" -- "$top/build/bin/orvanta" --headless \
  --script "$top/demo/scripts/waiter.txt" --pictures "$tour") >"$tour/waiter.log" 2>&1 ||
  { cat "$tour/waiter.log"; status=1; }
rm -rf "$work"
echo "Obrazy ekranów:"
for picture in "$tour"/tour-*.png "$tour"/waiter-*.png; do
  [ -e "$picture" ] && echo "  $picture"
done
exit $status
