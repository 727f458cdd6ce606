#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers and runs every test.
# Usage: scripts/run-tests.sh [ctest arguments...]   e.g. -R core
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-packages.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci "$@"
