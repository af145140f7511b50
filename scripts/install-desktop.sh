#!/usr/bin/env bash
# Makes the desktop know Norvalith, for this user only (no root needed):
# a menu entry that starts the built program, the session file type
# (.nvs, application/x-norvalith-session) opened by it, and the program's
# icon, all under ~/.local/share. The first start afterwards asks for the
# machine. Run it again after moving the build; "--remove" takes it all
# away again.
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

refresh() {
  if command -v update-mime-database >/dev/null; then update-mime-database "$mime" || true; fi
  if command -v update-desktop-database >/dev/null; then update-desktop-database "$apps" || true; fi
}

if [[ "${1:-}" == "--remove" ]]; then
  if command -v xdg-mime >/dev/null; then xdg-mime uninstall data/desktop/norvalith-mime.xml || true; fi
  rm -f "$apps/norvalith.desktop" "$mime/packages/norvalith-mime.xml" "$icons/norvalith.svg"
  refresh
  echo "Norvalith's desktop entry and session file type were removed."
  exit 0
fi

program="$(realpath "${1:-build/bin/norvalith}")"
if [[ ! -x "$program" ]]; then
  echo "No program at $program: build it first (scripts/run.sh) or name it." >&2
  exit 1
fi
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
if command -v xdg-mime >/dev/null; then
  xdg-mime default norvalith.desktop application/x-norvalith-session || true
fi
# A first start of an installed program asks for the machine.
if [[ ! -e "$config" ]]; then
  mkdir -p "$(dirname "$config")"
  printf '[General]\nfirstrun=1\n' > "$config"
fi
echo "Norvalith is in the desktop's menu; .nvs session files open with $program."
