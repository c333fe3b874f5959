#!/usr/bin/env bash
# The README's command line that spreads a folder of mail over several
# machines with GNU parallel, run as written against this machine alone
# (--sshlogin :), must give exactly what one run with -o gives.
#
# usage: parallel_test.sh KOTONAMI_CLI README
set -euo pipefail
cli=$(realpath "$1")
readme=$(realpath "$2")
command -v parallel >/dev/null || { echo "GNU parallel is missing (scripts/deps.sh test)"; exit 77; }

# The command: from its "find Maildir" line to the first line that ends in
# neither a backslash nor a pipe, its hosts replaced by this machine.
command_line=$(awk '
  /^ *find Maildir / { taking = 1 }
  taking { sub(/^ +/, ""); line = line $0 "\n"; if ($0 !~ /[\\|]$/) { printf "%s", line; exit } }
' "$readme")
[[ -n $command_line ]] || { echo "FAIL: no \"find Maildir\" command line in $readme"; exit 1; }
local_line=$(sed -E 's/--sshlogin [^ ]+/--sshlogin :/' <<<"$command_line")
[[ $local_line == *"--sshlogin :"* ]] || { echo "FAIL: no --sshlogin in: $command_line"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p Maildir/cur Maildir/new "Maildir/.Sent Items/cur"
printf 'Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?= No.4\r\n\r\nbody\r\n' >Maildir/cur/1.eml
printf 'Re: ^[$B$3$s$K$A$O^[(B!\n' >Maildir/new/2.eml
printf '\x82\xb1\x82\r\n\xf1\x82\xc9\n' >"Maildir/.Sent Items/cur/3 sent.eml"
printf 'plain text, nothing to repair\n' >Maildir/cur/4.eml
: >Maildir/new/empty.eml
before=$(find Maildir -type f -exec md5sum {} + | sort)

# kotonami-cli as the README names it: found on the PATH.
mkdir bin
ln -s "$cli" bin/kotonami-cli
echo "$local_line"
PATH="$work/bin:$PATH" bash -c "$local_line"
"$cli" -r -o expected -R Maildir

diff -r expected out
[[ $(find out -type f | wc -l) -eq 5 ]] || { echo "FAIL: not every file came back"; exit 1; }
[[ $(find Maildir -type f -exec md5sum {} + | sort) == "$before" ]] ||
  { echo "FAIL: the inputs changed"; exit 1; }
echo "the same 5 results as kotonami-cli -r -o -R"
