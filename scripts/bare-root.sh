# Sourced, not run: makes a bare Debian 12 root (debootstrap's minbase
# variant, as a fresh container has it) in a new folder under /var/tmp, and
# takes it down again on exit. Needs root.
#   make_bare_root NAME   sets $root to the new root's folder
#   in_root COMMAND...    runs COMMAND in it with an empty environment
#                         (PATH and HOME alone: no locale, no terminal)

# The Debian 12 archive that this machine's apt uses (the first one listed).
bookworm_mirror() {
  apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' |
    awk '$2 == "bookworm" { print $1; exit }'
}

root=
mounted=()
take_down_bare_root() {
  [[ -n $root ]] || return 0
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount --lazy "${mounted[i]}" 2>/dev/null || true
  done
  rm -rf --one-file-system "$root"
}

# make_bare_root NAME [--devices]: with --devices the root also sees the
# machine's /dev (pseudo-terminals, /dev/full) and /sys, as a container does.
make_bare_root() {
  local name=$1 devices=${2:-} mirror
  mirror=$(bookworm_mirror)
  [[ -n $mirror ]] || { echo "bare-root.sh: apt lists no bookworm archive" >&2; return 2; }
  root=$(mktemp -d "/var/tmp/kotonami-$name.XXXXXX")
  chmod 755 "$root"  # apt downloads as the user _apt
  trap take_down_bare_root EXIT
  echo "== debootstrap bookworm from $mirror =="
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -n 20 "$root.log" >&2; return 1; }
  rm -f "$root.log"
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  if [[ $devices == --devices ]]; then
    mount --rbind /dev "$root/dev" && mounted+=("$root/dev")
    mount -t sysfs sysfs "$root/sys" && mounted+=("$root/sys")
  fi
}

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
