#!/usr/bin/env bash
# Checks a built Debian package as a distribution would: its control fields,
# every file it must install, stripped binaries that run, the filter's
# Japanese catalogue (found by the filter in a Japanese locale), the desktop
# entry, the AppStream metadata and the manual pages (the Japanese ones
# through `man -L ja`), and lintian without errors or warnings.
# Usage: tests/package/check-deb.sh PACKAGE.deb
set -uo pipefail
deb=$1
tree=$(mktemp -d)
locales=$(mktemp -d)
trap 'rm -rf "$tree" "$locales"' EXIT
dpkg-deb -x "$deb" "$tree"

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...: runs COMMAND, counts the outcome
  local description=$1; shift
  local output
  if output=$("$@" 2>&1); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n%s\n' "$description" "$output"
  fi
}
field() { dpkg-deb -f "$deb" "$1"; }
contains() { [[ $1 == *"$2"* ]] || { echo "'$1' lacks '$2'"; return 1; }; }

# Control fields.
version=$(field Version)
check "Package is kotonami" test "$(field Package)" = kotonami
check "Architecture is the machine's" test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "file name follows name_version_architecture" \
  test "$(basename "$deb")" = "kotonami_${version}_$(field Architecture).deb"
for name in Maintainer Section Priority Homepage Description Installed-Size; do
  check "$name is set" test -n "$(field "$name")"
done
depends=$(field Depends)
for wanted in "fonts-vlgothic | fonts-japanese-gothic" qt6-qpa-plugins qt6-translations-l10n \
              libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
  check "Depends names $wanted" contains "$depends" "$wanted"
done

# Files.
for file in usr/bin/kotonami usr/bin/kotonami-cli \
            usr/share/applications/kotonami.desktop \
            usr/share/icons/hicolor/scalable/apps/kotonami.svg \
            usr/share/metainfo/io.github.kotonami.Kotonami.metainfo.xml \
            usr/share/man/man1/kotonami.1.gz usr/share/man/man1/kotonami-cli.1.gz \
            usr/share/man/ja/man1/kotonami.1.gz usr/share/man/ja/man1/kotonami-cli.1.gz \
            usr/share/locale/ja/LC_MESSAGES/kotonami-cli.mo \
            usr/share/doc/kotonami/copyright usr/share/doc/kotonami/changelog.gz; do
  check "installs /$file" test -s "$tree/$file"
done

# Binaries: stripped of symbols and debugging sections, and they run.
no_symbols() { ! readelf -S --wide "$1" | grep -E '\.(symtab|debug_[a-z]+) '; }
for program in kotonami kotonami-cli; do
  check "$program is stripped" no_symbols "$tree/usr/bin/$program"
done
check "kotonami-cli --version names the package's version" \
  test "$("$tree/usr/bin/kotonami-cli" --version)" = "kotonami-cli $version"
check "the release in the AppStream metadata is the package's version" \
  grep -q "<release version=\"$version\"" \
    "$tree/usr/share/metainfo/io.github.kotonami.Kotonami.metainfo.xml"

# The filter's words in Japanese: ja_JP.UTF-8 made in a folder of the
# check's own (a fresh system has no locale but C), the catalogue found where
# the package put it.
japanese_help() {
  localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >/dev/null 2>&1
  env -u LANGUAGE LOCPATH="$locales" LC_ALL=ja_JP.UTF-8 "$tree/usr/bin/kotonami-cli" --help
}
check "kotonami-cli --help in Japanese" contains "$(japanese_help)" "使い方: kotonami-cli"

# Desktop entry and AppStream metadata, as installed together.
check "desktop-file-validate" desktop-file-validate "$tree/usr/share/applications/kotonami.desktop"
check "appstreamcli validate" appstreamcli validate --no-net \
  "$tree/usr/share/metainfo/io.github.kotonami.Kotonami.metainfo.xml"
check "appstreamcli validate-tree" appstreamcli validate-tree --no-net "$tree"

# The manual pages as `man` finds them, in English and with -L ja. `man`
# writes in the locale's charset, and drops every Japanese character in an
# ASCII one (no locale at all, as in a fresh container): the pages are read in
# C.UTF-8, which every Debian 12 has, whatever the caller's locale.
manual() {
  env -u LANGUAGE LC_ALL=C.UTF-8 MANPATH="$tree/usr/share/man" MANWIDTH=80 man "$@" 2>/dev/null
}
for page in kotonami kotonami-cli; do
  check "man $page finds the English page" \
    test "$(manual -w "$page")" = "$tree/usr/share/man/man1/$page.1.gz"
  check "man -L ja $page finds the Japanese page" \
    test "$(manual -L ja -w "$page")" = "$tree/usr/share/man/ja/man1/$page.1.gz"
  check "man -L ja $page shows Japanese" contains "$(manual -L ja "$page")" "名前"
done

# lintian: any error or warning fails (informational tags are listed only).
check "lintian" lintian --fail-on error,warning --no-tag-display-limit "$deb"

echo "package: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
