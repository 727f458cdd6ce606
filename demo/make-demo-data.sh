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
mv "$tmp" "$dest"
echo "Demo data folder made: $dest"
