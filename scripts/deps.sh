#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6
  libudev-dev libfreexl-dev libgsf-1-dev libcli11-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3-xlrd python3-openpyxl
  libsoci-dev libboost-dev libsqlite3-dev libpq-dev sqlite3 postgresql
  qt6-charts-dev libqt6opengl6-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  nlohmann-json3-dev libicu-dev libsodium-dev libssl-dev libxlsxwriter-dev
  chromium chromium-driver python3-selenium
  clang libclang-rt-14-dev clang-format clang-tidy
  openssl fonts-dejavu-core poppler-utils desktop-file-utils appstream lintian file
  xvfb xauth xdotool bash-completion
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
