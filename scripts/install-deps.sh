#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the programs need,
# asking apt-get only for those that are missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-image-formats-plugins libgl-dev
  qt6-tools-dev qt6-tools-dev-tools libqt6help6 libqt6sql6-sqlite
  qt6-serialport-dev
  libtinyxml-dev libtiff-dev libacl1-dev
  libgtest-dev libgmock-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation
  poppler-utils
  valgrind
  xvfb openbox
  socat
  gcc-avr avr-libc libsimavr-dev
  dpkg-dev
)
# qt6-tools-dev, qt6-tools-dev-tools, libqt6help6: Qt's help module and its
# generator (qhelpgenerator, in /usr/lib/qt6/libexec), which makes the
# programs' help at build time; the help is a SQLite file, read through
# libqt6sql6-sqlite.
# qt6-serialport-dev: the Send to Laser window lists the computer's serial
# ports through QtSerialPort.
# libtiff-dev: the image codecs write one-bit TIFF files through libtiff.
# libacl1-dev: the judgement of who else may write a file or a folder reads
# its access list through libacl.
# poppler-utils: the printing tests read their PDF pages with pdftotext and
# pdftoppm (and skip those checks where the tools are missing).
# valgrind: a session test runs its own program under it, to see that a
# photograph read on a worker leaves nothing wrong at the program's end
# (the Release build; the sanitizer build skips it).
# socat: the tests of the laser link put GRBL's own firmware (grbl_sim) on a
# pseudo-terminal, as a laser on a USB port looks to the program.
# gcc-avr, avr-libc, libsimavr-dev: the G-code tests time a job on GRBL
# built for its boards' processor (the ATmega328P), run cycle by cycle in
# simavr (tests/support/grbl/build-grbl-avr.sh).
# xvfb, openbox: the tests of what shows only on a real X server (a paste
# from the X clipboard, the focus a window manager gives a box) start an X
# server of their own and a window manager on it (tests/support/NvXServer.h).
# dpkg-dev: the Release build takes Debian's hardening flags from
# dpkg-buildflags, and cpack names the packages of the libraries the
# programs link with dpkg-shlibdeps (package/Depends.cmake); the Release
# build's tests make the package and check it.
# node and npm: the G-code tests read the program's G-code back with
# gcode-toolpath (an npm package they install into the build folder). Debian
# 12 has nodejs and npm; where another package gives the commands already
# (NodeSource's nodejs brings npm with it, and Debian's npm would conflict
# with it), nothing is installed.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
# Options, any number of them:
#   --tools    tools for looking at the programs and for the benchmarks
#              (x11-utils and the default list's Xvfb and openbox: a window
#              manager for the pictures of scripts/shots.sh, NV_SHOTS_WM=openbox)
#   --fuzz     the compiler and libFuzzer run-time of the fuzz targets
#   --desktop  what scripts/install-desktop.sh needs to tell the desktop
#              about Norvalith: xdg-mime (xdg-utils), update-desktop-database
#              (desktop-file-utils), update-mime-database (shared-mime-info)
#   --package  lintian, which scripts/package.sh checks the package with
#   --bench    the benchmarks' real photograph (bench/BenchPhoto.h): a
#              photograph of the MATE desktop's backgrounds (GPL-2+), so no
#              picture is kept in the repository or fetched from elsewhere
for option in "$@"; do
  case "$option" in
    --tools) packages+=(xauth imagemagick xdotool x11-utils) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --desktop) packages+=(xdg-utils desktop-file-utils shared-mime-info) ;;
    --package) packages+=(lintian) ;;
    --bench) packages+=(mate-backgrounds) ;;
    *) echo "install-deps.sh: unknown option $option (--tools, --fuzz, --desktop, --package, --bench)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
