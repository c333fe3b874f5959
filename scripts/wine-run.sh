#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, which is made on
# first use: quietly, with no offer to install Mono or Gecko, and with the
# Japanese gothic of the Linux build standing in for the Windows fonts.
# With --no-display, windows made in the prefix show on no display (Wine's
# null display driver), so that tests of the window's code need no X server.
# Usage: scripts/wine-run.sh [--no-display] PREFIX PROGRAM.exe [ARGS...]
set -euo pipefail
no_display=false
if [[ $1 == --no-display ]]; then
  no_display=true; shift
fi
prefix=$1; shift

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its code page for file names and command lines from the Unix
# locale, and a prefix keeps the one it was made in: C.UTF-8 (in every Debian
# 12) makes both the same whatever locale the caller has, or none.
unset LANGUAGE
export LC_ALL=C.UTF-8

# The substitute that Wine finds through fontconfig for each Windows face the
# window and Wine's own dialogs ask for.
font_substitutes() {
  local face
  echo 'Windows Registry Editor Version 5.00'
  echo
  echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
  for face in 'ＭＳ Ｐゴシック' 'ＭＳ ゴシック' 'MS PGothic' 'MS Gothic' 'MS UI Gothic' \
              'Meiryo' 'Yu Gothic UI' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Tahoma' 'Segoe UI'; do
    echo "\"$face\"=\"VL PGothic\""
  done
}

display_driver() {
  if $no_display; then
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Drivers]'
    echo '"Graphics"="null"'
  fi
}

make_prefix() {
  local made=$prefix.new
  rm -rf "$made"
  WINEPREFIX=$made wineboot --init >/dev/null 2>&1
  { font_substitutes; display_driver; } | iconv -f UTF-8 -t UTF-16 > "$made/drive_c/settings.reg"  # the names are Unicode
  WINEPREFIX=$made wine regedit /S 'C:\settings.reg' >/dev/null 2>&1
  WINEPREFIX=$made wineserver --wait
  mv "$made" "$prefix"
}

# Tests start in parallel: one of them makes the prefix, the others wait.
if [[ ! -d $prefix ]]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  [[ -d $prefix ]] || make_prefix
  flock -u 9
fi
exec wine "$@"
