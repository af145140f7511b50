#!/usr/bin/env bash
# Makes the Debian package of Norvalith, norvalith_<version>_amd64.deb, from
# this checkout: installs what is missing (the build's packages and lintian),
# builds the programs in Release in build/ (the folder scripts/run.sh uses)
# with Debian's hardening flags (from dpkg-buildflags), makes the package
# there with cpack, checks it with lintian (an error or a warning fails the
# script; its notes are shown) and says where it is.
# NV_JOBS limits the build's jobs (all cores).
#
# Installing it: sudo apt install ./build/norvalith_<version>_amd64.deb
# brings in Qt and the other libraries it needs; apt remove norvalith takes
# it away again and leaves each user's settings, databases and sessions.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --package
jobs=${NV_JOBS:-$(nproc)}
folder=build
log=$folder/package.log
start=$SECONDS
mkdir -p "$folder"
: > "$log"

# Runs a step with its output in the log; on a failure the end of the log
# is shown.
quietly() {
  if ! "$@" >> "$log" 2>&1; then
    echo "Failed: $*; the last lines of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

echo "Building the programs in Release in $folder/ with $jobs jobs (log: $log)"
quietly cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DNV_BUILD_TESTS=OFF
quietly cmake --build "$folder" -j"$jobs"
built=$SECONDS

echo "Making the package with cpack"
rm -f "$folder"/norvalith_*.deb
quietly cpack -G DEB --config "$folder/CPackConfig.cmake" -B "$folder"
rm -rf "$folder/_CPack_Packages"
package=$(ls "$folder"/norvalith_*_amd64.deb)

echo "Checking it with lintian"
lintian_status=0
lintian --fail-on error,warning --display-info "$package" || lintian_status=$?
if [[ $lintian_status -ne 0 ]]; then
  echo "lintian found errors or warnings in $package" >&2
  exit 1
fi

size=$(stat -c %s "$package")
echo "The package: $PWD/$package ($((size / 1024)) KiB; built in $((built - start)) s, in all $((SECONDS - start)) s)"
echo "Install it with: sudo apt install ./$package"
