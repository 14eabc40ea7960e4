# Sourced by ./test and ./run: installs the Debian packages the build needs.
# Without root (and without sudo) it prints the exact apt-get line and stops.
dirweigh_packages="cmake ninja-build g++ qt6-base-dev qt6-svg-dev libgl-dev libsqlite3-dev libgtest-dev fonts-dejavu-core fonts-liberation locales qt6-translations-l10n"

dirweigh_missing() {
  local missing="" p
  for p in $dirweigh_packages "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
  done
  printf '%s' "${missing# }"
}

dirweigh_install() {
  local missing
  missing=$(dirweigh_missing "$@")
  [ -z "$missing" ] && return 0
  local line="apt-get install -y --no-install-recommends $missing"
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: $missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive $line
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    echo "Installing: $missing"
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive $line
  else
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get update && sudo $line"
    return 1
  fi
}

# How many jobs the build and the tests run at once: $JOBS, else every core.
dirweigh_jobs() {
  local jobs="${JOBS:-$(nproc)}"
  case "$jobs" in
    '' | *[!0-9]* | 0*)
      echo "JOBS must be a whole number of at least 1 (it is '$jobs')" >&2
      return 1
      ;;
  esac
  printf '%s' "$jobs"
}

dirweigh_build() {
  local jobs
  jobs=$(dirweigh_jobs) || return 1
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null &&
    cmake --build build -j "$jobs"
}
