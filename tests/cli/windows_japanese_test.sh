#!/usr/bin/env bash
# The Windows filter in Japanese: under Wine, whose user interface language
# follows the Unix locale of each process, ja_JP.UTF-8 stands for a Windows
# shown in Japanese. The locale is made in a folder of the test's own
# (LOCPATH), from Debian's locales; the prefix is one of the test's own too,
# made by wine-run.sh. Exit 77 (skipped) when no ja_JP.UTF-8 can be made.
# Usage: windows_japanese_test.sh WINE_RUN PREFIX KOTONAMI_CLI_EXE
set -uo pipefail
wine_run=$1 prefix=$2 program=$3
locales=$(mktemp -d)
trap 'rm -rf "$locales"' EXIT
if ! localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1 &&
   [[ ! -d $locales/ja_JP.UTF-8/LC_MESSAGES ]]; then
  echo "no ja_JP.UTF-8 could be made (Debian's locales: scripts/deps.sh test)"
  exit 77
fi
# The prefix made, and the program run once as every other test runs it.
"$wine_run" --no-display "$prefix" "$program" --version >/dev/null || exit 1

passed=0
failed=0
expect() {  # expect DESCRIPTION GOT WANTED
  if [[ $2 == "$3" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n--- got:\n%s\n--- wanted:\n%s\n' "$1" "$2" "$3"
  fi
}
# kotonami-cli run in the prefix with the Unix locale LOCALE: out, err, status.
run() {  # run LOCALE ARGS...
  local locale=$1; shift
  env -u LANGUAGE WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    LOCPATH="$locales" LC_ALL="$locale" wine "$program" "$@" 2>"$locales/err.crlf"
  local status=$?
  tr -d '\r' <"$locales/err.crlf" >"$locales/err"  # text mode ends its lines in CR LF
  echo "status $status"
}

help=$(run ja_JP.UTF-8 --help)
expect "--help in Japanese" "$(head -n 1 <<<"$help")" "使い方: kotonami-cli [OPTION]... [FILE]"
expect "--help ends well" "$(tail -n 1 <<<"$help")" "status 0"
expect "a bad option in Japanese" "$(run ja_JP.UTF-8 --no-such-option)" "status 2"
expect "its message" "$(cat "$locales/err")" "kotonami-cli: 無効なオプション '--no-such-option'
詳しくは 'kotonami-cli --help' を実行してください。"
run C.UTF-8 --no-such-option >/dev/null
expect "in English otherwise" "$(cat "$locales/err")" "kotonami-cli: invalid option '--no-such-option'
Try 'kotonami-cli --help' for more information."
WINEPREFIX=$prefix wineserver --wait

echo "windows japanese: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
