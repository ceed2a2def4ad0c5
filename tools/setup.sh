#!/usr/bin/env bash
# Installs the Debian packages the project builds and runs with; with --test also the checkers,
# readers and screens the tests use (office suite, browser, X server). Quiet and quick when all of
# them are present already.
set -euo pipefail

# What the library needs to build and run.
packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev qt6-wayland
    libcups2-dev libharfbuzz-dev libfontconfig-dev libsqlite3-dev
    fonts-liberation2 fonts-dejavu-core
)
# What the tests add: independent readers of every output, and the programs users open them with.
test_packages=(
    libgtest-dev googletest
    qpdf poppler-utils mupdf-tools ghostscript python3-pikepdf python3-pdfminer
    python3 python3-xlrd python3-olefile
    zbar-tools libxml2-utils unrtf sqlite3 locales
    cups cups-client cups-bsd printer-driver-cups-pdf
    libreoffice-writer libreoffice-calc abiword chromium
    xvfb openbox xdotool x11-utils xauth imagemagick
    fonts-droid-fallback fonts-urw-base35
    clang libclang-rt-14-dev
)
with_tests=0
[ "${1:-}" = "--test" ] && with_tests=1
[ $with_tests -eq 1 ] && packages+=("${test_packages[@]}")

# A locale with a decimal comma, so tests can show that number text ignores the user's locale.
test_locale=de_DE.UTF-8

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
have_test_locale() { [ $with_tests -eq 0 ] || locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
[ ${#missing[@]} -eq 0 ] && have_test_locale && exit 0

if [ "$(id -u)" -ne 0 ]; then
    [ ${#missing[@]} -eq 0 ] && exit 0 # only the test locale is missing: its test skips
    echo "setup: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    base=() tools=()
    for p in "${missing[@]}"; do
        if [[ " ${test_packages[*]} " == *" $p "* ]]; then tools+=("$p"); else base+=("$p"); fi
    done
    [ ${#base[@]} -eq 0 ] || apt-get install -y -qq "${base[@]}" >/dev/null
    # The readers come without their recommends: the office suite and the browser would bring a
    # desktop with them.
    [ ${#tools[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${tools[@]}" >/dev/null
fi
if ! have_test_locale; then
    sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$test_locale UTF-8" /etc/locale.gen || echo "$test_locale UTF-8" >> /etc/locale.gen
    locale-gen >/dev/null
fi
