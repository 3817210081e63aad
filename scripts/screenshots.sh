#!/usr/bin/env bash
# Pictures of the real windows under openbox on Xvfb: the README's into
# docs/screenshots, and every window in its frame, with the focus on each of
# its controls, at scale 1 and 2 into build/screenshots for looking at.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
. scripts/desktop.sh

ensure_packages "${ZELMORA_BUILD_PACKAGES[@]}" libgtest-dev libxcb-xtest0-dev xvfb x11-utils openbox
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$(jobs_count)" --target forms_screenshots
scratch=$(mktemp -d)
trap 'stop_desktops; rm -rf "$scratch"' EXIT
start_x11_desktop "$scratch" 1600x1200

tool=build/debug/tests/forms/forms_screenshots
"$tool" docs/screenshots
rm -rf build/screenshots
for scale in 1 2; do
  QT_SCALE_FACTOR=$scale "$tool" "build/screenshots/scale-$scale" --all
done
echo "README pictures in docs/screenshots; every window in build/screenshots"
