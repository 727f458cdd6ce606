#!/usr/bin/env bash
# Makes the demo restaurant's data folder from the sources in demo/.
# Usage: demo/make-demo-data.sh FOLDER
set -euo pipefail
dest=${1:?usage: make-demo-data.sh FOLDER}
here=$(cd "$(dirname "$0")" && pwd)
tmp="$dest.tmp.$$"
rm -rf "$tmp"
mkdir -p "$tmp/LOG"
cp -r "$here/data/." "$tmp/"
# The menu: warehouses, groups, products, options, sets and barcodes,
# written by the project's own program through the host's functions.
maker="${MESORA_BIN_DIR:-$here/../build/bin}/mesora_make_demo"
ORVANTA_ECHO=0 "$maker" "$tmp"
mv "$tmp" "$dest"
echo "Demo data folder made: $dest"
