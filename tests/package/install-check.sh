#!/usr/bin/env bash
# Installs a built package on a fresh Debian 12 as a user would, with
# `apt install ./kotonami_*.deb` in a chroot made by debootstrap, and runs the
# installed programs from their installed paths. It downloads a base system
# and Qt from the machine's Debian mirror; ./test.sh runs it when run as root.
#   tests/package/install-check.sh "$(scripts/build-deb.sh | tail -n 1)"
# Usage: tests/package/install-check.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/../.."
[[ $(id -u) -eq 0 ]] || { echo "install-check.sh: debootstrap and chroot need root" >&2; exit 2; }
scripts/deps.sh install-check

source scripts/bare-root.sh
make_bare_root install-check
cp "$deb" "$root/tmp/"

echo "== apt install ./$(basename "$deb") =="
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./tmp/$(basename "$deb")" >/dev/null

echo "== the installed programs =="
in_root kotonami-cli --version
restored=$(echo 'Subject: =?ISO-2022-JP?B?GyRCJEgkJCQmGyhC?=' | in_root /usr/bin/kotonami-cli -x --utf8)
[[ $restored == "という" ]] || { echo "kotonami-cli restored '$restored'" >&2; exit 1; }
echo "kotonami-cli -x --utf8: $restored"
# The window on Qt's offscreen platform: still running after a few seconds
# means that every library and plugin it needs was installed.
status=0
in_root env QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/kotonami || status=$?
[[ $status -eq 124 ]] || { echo "kotonami ended with $status" >&2; exit 1; }
echo "kotonami: the window ran until stopped"
# dpkg-query fails for the alternative that apt did not choose.
fonts=$(in_root dpkg-query -W -f '${Package} ${Status}\n' fonts-vlgothic fonts-japanese-gothic \
        2>/dev/null || true)
grep "install ok installed" <<<"$fonts" || { echo "no Japanese font was installed" >&2; exit 1; }
echo "install check passed"
