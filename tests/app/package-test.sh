#!/usr/bin/env bash
# The Debian package as make package builds it: its contents, its declared dependencies, its
# changelog, and lintian's and desktop-file-validate's verdicts.
#   package-test.sh BUILD_DIR
# Exits 77 (skipped) where the Debian packaging tools are missing.
set -euo pipefail

build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian desktop-file-validate; do
  if ! command -v "$tool" >/dev/null; then
    echo "package test: skipped, $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done

fail() {
  echo "package test: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || fail "cpack failed: $(cat "$work/cpack.log")"
packages=("$work"/obst-growth_*_*.deb)
[[ -f ${packages[0]} ]] || fail "no obst-growth_VERSION_ARCH.deb in $(ls "$work")"
package=${packages[0]}

# Every file, and nothing else: no test, benchmark or reference program.
expected=(
  ./usr/bin/obst-growth
  ./usr/bin/obst-growth-plot
  ./usr/bin/obst-growth-run
  ./usr/share/applications/obst-growth.desktop
  ./usr/share/doc/obst-growth/changelog.gz
  ./usr/share/doc/obst-growth/copyright
  ./usr/share/lintian/overrides/obst-growth
  ./usr/share/man/man1/obst-growth-plot.1.gz
  ./usr/share/man/man1/obst-growth-run.1.gz
  ./usr/share/man/man1/obst-growth.1.gz
  ./usr/share/pixmaps/obst-growth.xpm
)
files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [[ $files != "$(printf '%s\n' "${expected[@]}" | sort)" ]]; then
  fail "the package holds"$'\n'"$files"$'\n'"instead of"$'\n'"$(printf '%s\n' "${expected[@]}")"
fi

# Dependencies as dpkg-shlibdeps computed them from the binaries: the Qt libraries the window
# and the plot tool load, the C++ runtime; no development package and no Highway library, whose
# headers alone the engine uses.
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6uitools6 libqt6svg6; do
  [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
[[ $depends != *-dev* && $depends != *libhwy* ]] || fail "Depends names more than the runtime needs: $depends"
# The changelog's latest entry is this version's, signed by the package's maintainer.
dpkg-deb -x "$package" "$work/root"
zcat "$work/root/usr/share/doc/obst-growth/changelog.gz" >"$work/changelog"
for field in Version Maintainer; do
  [[ $(dpkg-parsechangelog -l "$work/changelog" -S "$field") == "$(dpkg-deb -f "$package" "$field")" ]] ||
    fail "the changelog's latest $field is not the package's: $(dpkg-deb -f "$package" "$field")"
done

# Every error and warning fails; infos and pedantic notes are shown, and the README gives the
# reason for any that stays.
lintian --pedantic --display-info --fail-on error,warning "$package" || fail "lintian finds fault with the package"
# desktop-file-validate fails on errors only; its hints fail here too.
validation=$(desktop-file-validate "$work/root/usr/share/applications/obst-growth.desktop" 2>&1) &&
  [[ -z $validation ]] || fail "the desktop entry: $validation"

echo "package test: $(basename "$package") holds ${#expected[@]} files and depends on: $depends"
