#!/usr/bin/env bash
# Makes the desktop know Norvalith, for this user only (no root needed):
# a menu entry that starts the built program, the session file type
# (.nvs, application/x-norvalith-session) opened by it, and the program's
# icon, all under ~/.local/share. The first start afterwards asks for the
# machine. Run it again after moving the build; "--remove" takes it all
# away again.
#
# The desktop learns of the file type and the default program through
# update-mime-database, update-desktop-database and xdg-mime; the missing
# ones are installed first (scripts/install-deps.sh --desktop). What could
# not be done is reported, and the script then ends with status 1.
#
#   scripts/install-desktop.sh [path/to/norvalith]   (default: build/bin/norvalith)
#   scripts/install-desktop.sh --remove
set -euo pipefail
cd "$(dirname "$0")/.."
data="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$data/applications"
mime="$data/mime"
icons="$data/icons/hicolor/scalable/apps"
config="${XDG_CONFIG_HOME:-$HOME/.config}/Corvanta, LLC/Norvalith.ini"

problems=()
# Runs a desktop tool, or notes why it could not.
tool() {
  local what="$1" package="$2"
  shift 2
  if ! command -v "$1" >/dev/null; then
    problems+=("$what: $1 is missing (Debian package $package)")
  elif ! "$@" >/dev/null 2>&1; then
    problems+=("$what: $* failed")
  fi
}

refresh() {
  tool "the session file type is not known to the desktop" shared-mime-info update-mime-database "$mime"
  tool "the desktop's list of programs by file type is not up to date" desktop-file-utils \
    update-desktop-database "$apps"
}

report() {
  local done="$1"
  if [[ ${#problems[@]} -eq 0 ]]; then
    echo "$done"
    exit 0
  fi
  echo "Not everything could be done:" >&2
  printf '  - %s\n' "${problems[@]}" >&2
  exit 1
}

# The desktop's tools; without them the steps below are reported as not done.
install_tools() {
  if ! scripts/install-deps.sh --desktop; then
    problems+=("the desktop's tools could not be installed (scripts/install-deps.sh --desktop)")
  fi
}

if [[ "${1:-}" == "--remove" ]]; then
  install_tools
  if command -v xdg-mime >/dev/null; then xdg-mime uninstall data/desktop/norvalith-mime.xml || true; fi
  rm -f "$apps/norvalith.desktop" "$mime/packages/norvalith-mime.xml" "$icons/norvalith.svg"
  refresh
  report "Norvalith's desktop entry and session file type were removed."
fi

program="$(realpath "${1:-build/bin/norvalith}")"
if [[ ! -x "$program" ]]; then
  echo "No program at $program: build it first (scripts/run.sh) or name it." >&2
  exit 1
fi
install_tools
# The program's path goes into the entry's Exec line in double quotes, with
# what the entry format treats specially escaped: a backslash as four, '"',
# '`' and '$' after two backslashes, '%' doubled.
escaped="$(printf '%s' "$program" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')"
mkdir -p "$apps" "$mime/packages" "$icons"
entry="$(<data/desktop/norvalith.desktop.in)"
printf '%s\n' "${entry//@NORVALITH@/"$escaped"}" > "$apps/norvalith.desktop"
cp data/desktop/norvalith-mime.xml "$mime/packages/norvalith-mime.xml"
cp data/desktop/norvalith.svg "$icons/norvalith.svg"
refresh
tool ".nvs files are not set to open with Norvalith" xdg-utils \
  xdg-mime default norvalith.desktop application/x-norvalith-session
if command -v xdg-mime >/dev/null &&
   [[ "$(xdg-mime query default application/x-norvalith-session 2>/dev/null)" != "norvalith.desktop" ]]; then
  problems+=(".nvs files do not open with Norvalith: the desktop names another program for them")
fi
# A first start of an installed program asks for the machine.
if [[ ! -e "$config" ]]; then
  mkdir -p "$(dirname "$config")"
  printf '[General]\nfirstrun=1\n' > "$config"
fi
report "Norvalith is in the desktop's menu; .nvs session files open with $program."
