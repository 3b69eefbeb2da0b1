#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb as an administrator gets it: unpacked with dpkg -x, it holds what
# it must and nothing else, every binary finds its libraries, the programs
# start from there, Depends names the libraries' packages, and the
# maintainer scripts give the launcher its capability and take it back.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:?CORVANE_BUILD_DIR names the build directory}
debs=("$build"/package/corvane_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no package in $build/package (the package.build test makes it)"; exit 1; }
deb=${debs[0]}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root/fs" && dpkg-deb -e "$deb" "$root/control" || { echo "FAIL: $deb does not unpack"; exit 1; }

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else echo "FAIL: $1"; failed=$((failed + 1)); fi
}

# The version: the package's, the changelog's and the programs' agree.
version=$(dpkg-deb -f "$deb" Version)
gunzip -c "$root/fs/usr/share/doc/corvane/changelog.gz" >"$root/changelog"
check "changelog's latest entry is the package version" \
  test "$(dpkg-parsechangelog -l "$root/changelog" -S Version)" = "$version"
check "file name corvane_<version>_<arch>.deb" \
  test "$(basename "$deb")" = "corvane_${version}_$(dpkg --print-architecture).deb"

# Exactly these files (directories aside).
expected="usr/bin/corvane
usr/bin/corvane-cardsim
usr/bin/corvane-cli
usr/lib/corvane/corvane
usr/lib/corvane/corvane-launcher
usr/share/applications/corvane.desktop
usr/share/bash-completion/completions/corvane-cli
usr/share/doc/corvane/changelog.gz
usr/share/doc/corvane/copyright
usr/share/icons/hicolor/scalable/apps/corvane.svg
usr/share/man/man1/corvane-cardsim.1.gz
usr/share/man/man1/corvane-cli.1.gz
usr/share/man/man1/corvane.1.gz"
sizes="16 22 24 32 48 64 128 256"
for s in $sizes; do expected+=$'\n'"usr/share/icons/hicolor/${s}x${s}/apps/corvane.png"; done
got=$(cd "$root/fs" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
check "the package holds exactly the expected files" \
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$got")
for s in $sizes; do
  check "${s}x${s} icon is a ${s} x ${s} PNG" \
    grep -q "PNG image data, $s x $s," <(file "$root/fs/usr/share/icons/hicolor/${s}x${s}/apps/corvane.png")
done
check "/usr/bin/corvane is a relative link to the launcher" \
  test "$(readlink "$root/fs/usr/bin/corvane")" = ../lib/corvane/corvane-launcher

# Every ELF file finds every library it needs on this system.
for f in "$root"/fs/usr/bin/* "$root"/fs/usr/lib/corvane/*; do
  [ -L "$f" ] && continue
  check "${f#"$root"/fs/} is an ELF executable" grep -q ELF <(file -b "$f")
  check "${f#"$root"/fs/} resolves its libraries" bash -c '! ldd "$1" | grep -q "not found"' _ "$f"
done

# The programs run from the unpacked tree; corvane runs through the link
# and the launcher, which finds the program beside itself.
for p in usr/bin/corvane-cli usr/bin/corvane-cardsim usr/bin/corvane usr/lib/corvane/corvane; do
  name=$(basename "$p")
  check "$p --version" test "$("$root/fs/$p" --version 2>&1)" = "$name $version"
done

# Depends was computed from the shared libraries, and setcap is there for the postinst.
depends=$(dpkg-deb -f "$deb" Depends)
depends_on() { [[ ", $depends," == *", $1 ("* || ", $depends," == *", $1,"* ]]; }
for pkg in libc6 libstdc++6 libqt6core6 libqt6widgets6 libcap2-bin; do
  check "Depends names $pkg" depends_on "$pkg"
done

# The maintainer scripts, run on the unpacked launcher (the path rewritten):
# configure gives it the capability, remove takes it away. Needs root.
if [ "$(id -u)" = 0 ] && command -v getcap >/dev/null; then
  launcher=$root/fs/usr/lib/corvane/corvane-launcher
  for s in postinst prerm; do
    sed "s|/usr/lib/corvane/corvane-launcher|$launcher|" "$root/control/$s" >"$root/$s"
  done
  check "postinst configure succeeds" sh -e "$root/postinst" configure
  check "postinst gives the launcher cap_net_bind_service=ep" \
    grep -q "cap_net_bind_service=ep" <(getcap "$launcher")
  check "no capability for the program itself" test -z "$(getcap "$root/fs/usr/lib/corvane/corvane")"
  check "prerm remove succeeds" sh -e "$root/prerm" remove
  check "prerm removes the capability" test -z "$(getcap "$launcher")"
  check "prerm succeeds when there is nothing to remove" sh -e "$root/prerm" upgrade 2.0.25
else
  echo "note: the maintainer scripts are not run (they need root and getcap)"
fi

echo "contents: $passed passed, $failed failed"
[ "$failed" = 0 ]
