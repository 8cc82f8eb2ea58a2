#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: until the window program exists, the
# headless front end analyses the bundled example series.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
scripts/build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
scripts/run-example build
