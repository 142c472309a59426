# Shared set-up of scripts/run and scripts/test: Debian packages, configure, build.
# Sourced, not run. Sets LANTERIX_ROOT and LANTERIX_BUILD.

LANTERIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LANTERIX_BUILD="$LANTERIX_ROOT/build"

# Packages for building and running the programs (the build configures its tests too).
LANTERIX_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libsqlite3-dev  # the history of checks
  libcurl4-openssl-dev  # notifications over HTTP and SMTP
  libboost-dev zlib1g-dev libcrypt-dev  # lanterix-check --listen: HTTP, gzip, bcrypt
  libgtest-dev
  iputils-ping
  ieee-data  # the registry lists that name network cards' makers
)
# Packages the tests need besides: the network lab, and real parsers of the output formats.
LANTERIX_TEST_PACKAGES=(
  iproute2 dnsmasq-base
  python3 python3-prometheus-client prometheus-node-exporter
  python3-aiosmtpd openssl  # the e-mail servers notifications go to in the tests (a certificate)
  dbus-daemon python3-dbus python3-gi  # a session bus and a stand-in notification service
  prometheus chromium chromium-driver  # --listen: promtool, and its status page in a browser
  shared-mime-info desktop-file-utils  # the installed file type and desktop entry
)
# Packages for building the Debian package and checking it (scripts/package).
LANTERIX_PACKAGING_PACKAGES=(dpkg-dev lintian man-db)
# The Windows build of the core and its tests, run under Wine (scripts/test-windows).
LANTERIX_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine wine64)

# lanterix_install_packages [extra packages...]: installs what is missing.
lanterix_install_packages() {
  local wanted=("${LANTERIX_PACKAGES[@]}" "$@") missing=() package
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# lanterix_configure DIR [cmake options...]: configures DIR once.
lanterix_configure() {
  local dir=$1
  shift
  [ -f "$dir/CMakeCache.txt" ] && return 0
  cmake -S "$LANTERIX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@"
}

# lanterix_build DIR [cmake options...]: configures (once) and builds everything in DIR.
lanterix_build() {
  lanterix_configure "$@" || return 1
  cmake --build "$1" -j "$(nproc)"
}
