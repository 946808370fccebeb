#!/usr/bin/env bash
# Starts the program from a build folder.
set -euo pipefail
build="${1:-build}"
exec "$build/tools/kestrova-probe" --watch all
