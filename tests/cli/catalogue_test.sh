#!/usr/bin/env bash
# Every message that the filter's code hands to the catalogue (Translate,
# Phrase, an Explainer's translate_) has a translation in po/ja.po, and every
# translation keeps its message's values. Usage: catalogue_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source"
# (Its warning that the help's message holds Japanese is kept out of sight.)
xgettext --from-code=UTF-8 --language=C++ --keyword=Translate --keyword=Phrase \
  --keyword=translate_ -o "$work/kotonami-cli.pot" cli/*.cpp windows/*.cpp 2>"$work/xgettext.log" ||
  { cat "$work/xgettext.log"; exit 1; }
msgcmp po/ja.po "$work/kotonami-cli.pot"
msgfmt --check --statistics -o /dev/null po/ja.po
echo "catalogue: every message of the code is translated"
