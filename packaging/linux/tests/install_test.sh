#!/usr/bin/env bash
# `make install` with DESTDIR stages exactly the program, its desktop entry, the Canvas file
# type, the icon and the AppStream metainfo under PREFIX (/usr/local unless given) and builds
# no desktop caches inside the stage; without DESTDIR it builds them. The staged files work
# together: the MIME database made from the staged type file names a .canvas file's type, and
# GIO offers the staged entry for Markdown and Canvas.
#
#   install_test.sh <source folder> <build folder> <application id> <Canvas MIME type>
set -euo pipefail

root="$1"
build="$2"
app_id="$3"
canvas_type="$4"

work="$(mktemp -d /var/tmp/tavo-install-test-XXXXXX)"
trap 'rm -rf "$work"' EXIT
# Run from ctest under `make test`, the outer make's settings must not reach this one.
unset MAKEFLAGS MFLAGS MAKELEVEL

fail() {
  echo "install test: $*" >&2
  exit 1
}

# stage_install <stage folder> [PREFIX=…]: runs the Makefile's install target into the stage.
stage_install() {
  local stage="$1"
  shift
  make --no-print-directory -C "$root" install BUILD_DIR="$build" DESTDIR="$stage" "$@" \
    >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; fail "make install $* failed"; }
}

# check_layout <stage folder> <prefix>
check_layout() {
  local stage="$1" prefix="$2"
  local expected actual
  expected="$(printf '%s\n' \
    ".$prefix/bin/tavo" \
    ".$prefix/share/applications/$app_id.desktop" \
    ".$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" \
    ".$prefix/share/metainfo/$app_id.metainfo.xml" \
    ".$prefix/share/mime/packages/$app_id.xml" | sort)"
  actual="$(cd "$stage" && find . -type f | sort)"
  [ "$actual" = "$expected" ] ||
    fail "staged under $prefix:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
  [ -x "$stage$prefix/bin/tavo" ] || fail "$prefix/bin/tavo is not executable"
  grep -q '^<svg' "$stage$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" ||
    fail "the icon is not an SVG image"
  # The installed program carries everything it needs: it answers from its new place.
  local version
  version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$stage$prefix/bin/tavo" --version)"
  [[ "$version" =~ ^TAVO\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "installed tavo --version: $version"
}

stage_install "$work/default"
check_layout "$work/default" /usr/local

stage_install "$work/opt" PREFIX=/opt/tavo
check_layout "$work/opt" /opt/tavo

# Installed for real (no DESTDIR), the desktop's caches are built beside the files.
env -u DESTDIR make --no-print-directory -C "$root" install BUILD_DIR="$build" \
  PREFIX="$work/real" >"$work/make.log" 2>&1 || { cat "$work/make.log" >&2; fail "make install"; }
for cache in share/mime/mime.cache share/applications/mimeinfo.cache; do
  [ -f "$work/real/$cache" ] || fail "an install without DESTDIR did not build $cache"
done

# The staged files as a desktop sees them once installed and the caches built (what the
# package manager's triggers do): nothing from the user's own folders, the staged share
# folder ahead of the system's, the staged program on the PATH (the entry's TryExec and Exec
# name it without a folder).
share="$work/default/usr/local/share"
update-mime-database "$share/mime" >/dev/null 2>&1
update-desktop-database "$share/applications"
printf '{"nodes":[],"edges":[]}\n' >"$work/board.canvas"
printf '# Notes\n' >"$work/notes.md"
export GIO_USE_VFS=local
export XDG_DATA_HOME="$work/user-data" XDG_CONFIG_HOME="$work/user-config"
export XDG_DATA_DIRS="$share:/usr/share"
export PATH="$work/default/usr/local/bin:$PATH"

content_type() {
  gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
[ "$(content_type "$work/board.canvas")" = "$canvas_type" ] ||
  fail "board.canvas is typed $(content_type "$work/board.canvas"), not $canvas_type"
[ "$(content_type "$work/notes.md")" = "text/markdown" ] ||
  fail "notes.md is typed $(content_type "$work/notes.md"), not text/markdown"
for type in "$canvas_type" text/markdown; do
  offered="$(gio mime "$type")"
  grep -qxF $'\t'"$app_id.desktop" <<<"$offered" ||
    fail "the desktop entry is not offered for $type:"$'\n'"$offered"
done
echo "install test: staged under /usr/local and /opt/tavo; types and entry resolve"
