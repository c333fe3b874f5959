#!/usr/bin/env bash
# Runs ./test.sh as a new user would on a bare Debian 12: a minimal root made
# by debootstrap, nothing installed by hand, no locale, no terminal, as root.
# The committed tree (HEAD) is what is tested, as a fresh clone would have it.
# It repeats the whole of ./test.sh and downloads everything that needs, so it
# is not part of it: run it before a change to what the scripts install.
# Usage: scripts/test-bare-root.sh
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $(id -u) -eq 0 ]] || { echo "test-bare-root.sh: debootstrap and chroot need root" >&2; exit 2; }
scripts/deps.sh install-check

source scripts/bare-root.sh
make_bare_root test-bare-root --devices
mkdir "$root/src"
git archive --format=tar HEAD | tar -x -C "$root/src"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

echo "== ./test.sh in the bare root =="
start=$SECONDS
status=0
in_root bash -c 'cd /src && ./test.sh' </dev/null || status=$?
echo "== ./test.sh in the bare root: exit $status after $(((SECONDS - start) / 60)) min $(((SECONDS - start) % 60)) s =="
exit "$status"
