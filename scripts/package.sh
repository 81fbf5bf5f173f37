#!/usr/bin/env bash
# Builds the programs (release) and the Debian package of them through CPack, in build/package.
# Before it packs, it checks that every shared library the programs load belongs to a package the
# .deb depends on (dpkg -S on the libraries each program names), so a new library cannot be forgotten there.
#
#   bash scripts/package.sh        # -> build/package/alarmdesk_<version>_<arch>.deb
#
# Install it with: apt install ./build/package/alarmdesk_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSANITIZE=
cmake --build "$build"

depends=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_DEPENDS "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
if [ -z "$depends" ]; then
  echo "package.sh: no CPACK_DEBIAN_PACKAGE_DEPENDS in $build/CPackConfig.cmake"; exit 1
fi
names=$(sed 's/ ([^)]*)//g; s/, */\n/g' <<< "$depends")
missing=()
owners=()
for program in alarmdesk users mapview msgserver linktool maptool; do
  binary=$(find "$build" -type f -name "$program" -perm -u+x | head -n 1)
  [ -n "$binary" ] || { echo "package.sh: $program was not built"; exit 1; }
  # The libraries the program names itself (what it loads through them is their packages' care).
  for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    library=$(ldd "$binary" | awk -v name="$needed" '$1 == name && $3 ~ /^\// { print $3 }')
    [ -n "$library" ] || { echo "package.sh: $program needs $needed, which is not found"; exit 1; }
    owner=$(dpkg -S "$(readlink -f "$library")" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
    [ -n "$owner" ] || owner=$(dpkg -S "$library" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
    [ -n "$owner" ] || { echo "package.sh: no Debian package holds $library ($program)"; exit 1; }
    owners+=("$owner")
    grep -qxF "$owner" <<< "$names" || missing+=("$owner ($program: $needed)")
  done
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "package.sh: the package does not depend on what the programs load:"
  printf '  %s\n' "${missing[@]}" | sort -u
  exit 1
fi

echo "The programs' libraries come from: $(printf '%s\n' "${owners[@]}" | sort -u | tr '\n' ' ')"

(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/*.deb | head -n 1)
echo
dpkg-deb --field "$deb" Package Version Architecture Depends
echo
echo "Package: $deb"
echo "Install it with: apt install ./$deb"
