#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: with a display the window program on
# the Lorenz example, else the headless front end on the bundled example series.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
scripts/build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/examples/makeexamples examples
  exec build/app/window/kov examples/lorenz.nld
fi
echo "No display was found (neither DISPLAY nor WAYLAND_DISPLAY is set): running the headless examples."
scripts/run-example build
