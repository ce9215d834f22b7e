#!/usr/bin/env bash
# Installs the Debian 12 packages the workstation needs to build, test and run.
# This is the one list of the project's dependencies. Only missing packages are
# installed; when nothing is missing the script does no network work at all.
set -euo pipefail

PACKAGES=(
    # compiler and build tools
    build-essential
    cmake
    ninja-build
    ccache
    pkg-config
    # Qt 5.15: Core, Gui, Widgets, PrintSupport, Sql, Network, Test
    qtbase5-dev
    qtbase5-dev-tools
    libqt5sql5-sqlite
    # Qt 5.15: SerialPort, Bluetooth, Charts, Linguist tools
    libqt5serialport5-dev
    qtconnectivity5-dev
    libqt5charts5-dev
    qttools5-dev
    qttools5-dev-tools
    # Qt's own texts (standard buttons, file dialogs) in the interface languages
    qttranslations5-l10n
    # plot widgets, database engine, QR codes
    libqwt-qt5-dev
    libsqlite3-dev
    libqrcodegencpp-dev
    # compression (the container checksum)
    zlib1g-dev
    # tests and benchmarks
    googletest
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    # checkers of the DICOM export
    dcmtk
    dicom3tools
    # checkers of the PDF reports: fonts, word boxes, page images, QR codes
    poppler-utils
    zbar-tools
    # a font with Cyrillic glyphs for the interface and the reports
    fonts-dejavu-core
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO="sudo"
    else
        echo "install-deps: missing packages and not root (no sudo): ${missing[*]}" >&2
        exit 1
    fi
fi

export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update; then
    echo "install-deps: apt-get update failed" >&2
    exit 1
fi
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
    echo "install-deps: could not install: ${missing[*]}" >&2
    exit 1
fi

# Make sure every package really is there now.
for pkg in "${missing[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    if [ "$status" != "install ok installed" ]; then
        echo "install-deps: package $pkg is still not installed" >&2
        exit 1
    fi
done
