# Sourced by the real-host tests and the scripts that build those hosts:
# where the host material is, and where a host built from it is kept.
#
# The material (frame servers as binaries and source archives) is not ours
# and never enters the repository: it is found in VANTRICE_HOSTS, by default
# ../shared/hosts from the project's root. Hosts built from an archive are
# cached outside the checkout, under a folder named by the archive's
# checksum, so that a fresh clone reuses them and a changed archive is built
# anew.

# The project's root, from this file's place in it.
vantrice_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Prints the material's folder; fails, saying nothing, when there is none.
vantrice_hosts_dir() {
  local dir=${VANTRICE_HOSTS:-$vantrice_root/../shared/hosts}
  [[ -d $dir ]] || return 1
  (cd "$dir" && pwd)
}

# Prints the cache folder for a host built from ARCHIVE (a file of the
# material): ${XDG_CACHE_HOME:-~/.cache}/vantrice/hosts/NAME-MD5.
vantrice_host_cache() {
  local archive=$1 name sum
  name=$(basename "$archive")
  name=${name%.tar.gz}
  sum=$(md5sum "$archive" | cut -c1-32)
  echo "${XDG_CACHE_HOME:-$HOME/.cache}/vantrice/hosts/$name-$sum"
}
