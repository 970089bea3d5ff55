#!/usr/bin/env bash
# Takes the layout screenshots under Xvfb, in a real X window system: the three windows at
# DejaVu Sans 13 into docs/layout-DejaVuSans13.png, and every other font of the layout table into
# build/default/layout-shots/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target ui_tests
shots=build/default/layout-shots
mkdir -p "$shots"
KOLVANE_LAYOUT_SHOTS=$PWD/$shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    build/default/tests/ui/ui_tests --gtest_also_run_disabled_tests \
    --gtest_filter='Fonts/Layout.DISABLED_Screenshot/*'
cp "$shots/layout-DejaVuSans13.png" docs/layout-DejaVuSans13.png
echo "docs/layout-DejaVuSans13.png"
