#!/usr/bin/env bash
# Starts the program from a build folder.
set -euo pipefail
build="${1:-build}"
exec "$build/src/app/kestrova"
