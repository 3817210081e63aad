# Shared by the play and test scripts: installs the Debian packages that are missing.

# What building and playing the game needs; the windows talk to the X11
# window manager through libxcb, and to a Wayland compositor's activation
# protocol through libwayland-client, with code wayland-scanner writes and
# Qt's native interface from its private headers.
ZELMORA_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libgl-dev libxcb1-dev
  libwayland-dev libwayland-bin wayland-protocols
  fonts-ipafont-gothic
)
# What building the .deb adds: Debian's build flags, the library dependency
# finder, the file-type probe cpack uses to find the programs, and git for
# the last commit's time, which every time in the package is.
ZELMORA_PACKAGE_PACKAGES=(
  dpkg-dev file git
)
# What the tests add: the test framework, the benchmarks, the fuzzer, the
# validators of the desktop files and the package, the tools of the picture
# checks, the X libraries of the start-up watcher the optimised build
# includes, and the desktops of the window tests with what starts, types
# into and photographs them (scripts/desktop.sh): an X server with each
# window manager, each Wayland compositor with XWayland, their buses, Qt's
# Wayland platform, and the libraries the harness types on a compositor's
# own keyboard with; and the screen reader's side: the accessibility bus and
# its client library, and a screen reader with the speech server it talks
# through.
ZELMORA_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev libx11-dev libxdamage-dev libxcb-xtest0-dev
  libatspi2.0-dev at-spi2-core orca speech-dispatcher
  clang libclang-rt-dev procps
  desktop-file-utils appstream groff-base imagemagick
  "${ZELMORA_PACKAGE_PACKAGES[@]}" lintian
  xvfb x11-utils xdotool openbox xfwm4 kwin-x11 kwin-style-breeze mutter gnome-shell
  weston kwin-wayland xwayland wayland-utils qt6-wayland
  dbus-daemon libglib2.0-bin python3 python3-dbus libxkbcommon0
)
# What the measuring scripts in bench/ add: the start-up watcher's X
# libraries, a display with a desktop's session and accessibility buses, and
# the GTK platform theme a GNOME desktop has.
ZELMORA_BENCH_PACKAGES=(
  libbenchmark-dev libx11-dev libxdamage-dev
  xvfb x11-utils xdotool imagemagick
  dbus-daemon dbus-bin at-spi2-core qt6-gtk-platformtheme
)

# What the fuzzing script adds: the fuzzer and the coverage tools.
ZELMORA_FUZZ_PACKAGES=(
  clang libclang-rt-dev llvm
)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # The tests call the package script with ZELMORA_INSTALL=no: a test reports
  # what is missing and changes nothing on the machine.
  if [ "${ZELMORA_INSTALL:-yes}" = no ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These Debian packages are missing and sudo is not available: ${missing[*]}" >&2
      echo "Install them as root with: apt-get update && apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  # Another install running (a desktop's updater, a second script) is waited
  # for rather than failed on.
  local wait=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${wait[@]}" update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y --no-install-recommends "${missing[@]}"
}

# Parallel build jobs: ZELMORA_JOBS if set, else one per processor.
jobs_count() {
  if [ -n "${ZELMORA_JOBS:-}" ]; then echo "$ZELMORA_JOBS"; else nproc 2>/dev/null || echo 2; fi
}
