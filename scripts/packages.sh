# SPDX-License-Identifier: MIT
# Sourced by the scripts in this folder: need_packages PKG... installs the
# Debian packages that are missing (as root, with apt-get) or names them and
# fails. A package of another architecture is written PKG:ARCH (e.g.
# libfaketime:arm64); that architecture is added to dpkg first.
need_packages() {
  local missing=() p arch
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    for p in "${missing[@]}"; do
      case $p in
        *:*) arch=${p##*:}
             if ! { dpkg --print-architecture; dpkg --print-foreign-architectures; } | grep -qx "$arch"; then
               dpkg --add-architecture "$arch"
             fi ;;
      esac
    done
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Several scripts may install at once: wait for the package lock.
    apt-get -o DPkg::Lock::Timeout=900 update -qq || true
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}
