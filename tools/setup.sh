#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with. Quiet and quick when all
# of them are present already.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
    fonts-liberation2 fonts-dejavu-core
    libgtest-dev googletest
    qpdf poppler-utils
    python3 python3-xlrd python3-olefile
    zbar-tools libxml2-utils unrtf sqlite3 locales
    cups cups-client cups-bsd printer-driver-cups-pdf libcups2-dev
)

# A locale with a decimal comma, so tests can show that number text ignores the user's locale.
test_locale=de_DE.UTF-8

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
have_test_locale() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }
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
    apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if ! have_test_locale; then
    sed -i "s/^# *\($test_locale UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$test_locale UTF-8" /etc/locale.gen || echo "$test_locale UTF-8" >> /etc/locale.gen
    locale-gen >/dev/null
fi
