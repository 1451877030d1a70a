#!/usr/bin/env bash
# The Debian package as a player gets it: unpacked into a scratch root, its metadata and files
# checked, and the installed binary run from an unrelated folder, where it must find its own
# content and let the built-in player win a level.
#   packaging/test-package.sh BUILD_DIR     (after `make package`)
set -euo pipefail
build="${1:?usage: test-package.sh BUILD_DIR}"
version="$(sed -n 's/^project(punchrun VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
deb="$build/punchrun_${version}_${arch}.deb"
fail() { echo "package test: $*" >&2; exit 1; }
[ -f "$deb" ] || fail "$deb is missing (run make package first)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = punchrun ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)', not games"
depends="$(field Depends)"
for lib in libsdl2 libepoxy0 libbullet libsqlite3 libstdc++6 libc6 libgl1; do
  grep -q "$lib" <<<"$depends" || fail "Depends names no $lib: $depends"
done

id=com.punchrun.Punchrun
for f in usr/games/punchrun usr/share/punchrun/content/scenes.json usr/share/applications/$id.desktop \
         usr/share/metainfo/$id.metainfo.xml usr/share/man/man6/punchrun.6.gz \
         usr/share/doc/punchrun/copyright usr/share/doc/punchrun/changelog.gz; do
  [ -e "$root/$f" ] || fail "/$f is not in the package"
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$icon" ] || fail "no ${size}px icon"
  [ "$(file -b "$icon" | grep -o "$size x $size")" = "$size x $size" ] || fail "the ${size}px icon is $(file -b "$icon")"
done
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$root/usr/share/applications/$id.desktop"; fi
if command -v appstreamcli >/dev/null; then appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$id.metainfo.xml" >/dev/null; fi
zgrep -q "$version" "$root/usr/share/man/man6/punchrun.6.gz" || fail "the man page does not name version $version"

# From a folder with nothing of the game in it, with a home of its own.
away="$scratch/elsewhere"
mkdir -p "$away/home"
cd "$away"
game="$root/usr/games/punchrun"
out="$(HOME="$away/home" XDG_DATA_HOME="$away/home/.local/share" "$game" --version)"
grep -q "^punchrun $version (revision " <<<"$out" || fail "--version says '$out'"
if ! out="$(HOME="$away/home" XDG_DATA_HOME="$away/home/.local/share" SDL_VIDEODRIVER=offscreen \
            "$game" --no-render --autoplay --levels 1 --fixed-dt 0.0166667 --frames 20000 2>&1)"; then
  fail "the installed game did not win a level: $out"
fi
[ -f "$away/home/.local/share/punchrun/Player.json" ] || fail "no save in \$XDG_DATA_HOME/punchrun after a won level"
if ! out="$(HOME="$away/home" SDL_VIDEODRIVER=offscreen "$game" --headless --frames 3 \
            --screenshot "$away/shot.png" --data-dir "$away/data" 2>&1)"; then
  fail "the installed game did not draw: $out"
fi
[ -s "$away/shot.png" ] || fail "no screenshot from the installed game"
echo "package test: $(basename "$deb") installs, names its dependencies, finds its content and wins a level"
