#!/usr/bin/env bash
# Remakes docs/main_window.png, the README's picture of the main window, from the real program on a
# virtual X server (Debian packages xvfb and xauth):
#     tools/screenshot/make_screenshot.sh [build folder, default build-release]
# The program starts with the test data's water box, saves its window a moment after it is up and
# closes. The per-user folders point into a temporary folder, so no earlier run's settings or
# reports show.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-build-release}
program=$root/$build/bin/tidewell
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$root/docs"
cd "$home"
XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home \
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
  "$program" "$root/data/Tests/Water_27.cxm" --screenshot "$root/docs/main_window.png"
echo "wrote $root/docs/main_window.png"
