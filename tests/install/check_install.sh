#!/bin/sh
# check_install.sh CMAKE BUILD_DIR SOURCE_DIR ENGINE: installs BUILD_DIR into a
# temporary prefix and builds the example product with the installed builder, without
# --engine; then again after moving the prefix. Exit 77 (skipped) without an engine.
set -eu
cmake=$1 build=$2 source=$3 engine=$4
if [ ! -f "$engine" ]; then
  echo "no engine at $engine (build the win32 preset first): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null

check() {
  prefix=$1
  "$prefix/bin/tessellon" --version >"$work/version.txt"
  cat "$work/version.txt"
  grep -qx "engine    $prefix/share/tessellon/tessellon-engine.exe" "$work/version.txt"
  grep -qx "catalogs  $prefix/share/tessellon/catalog" "$work/version.txt"
  (cd "$work" && "$prefix/bin/tessellon" build "$source/examples/hello/project.toml" -o x.exe)
  "$prefix/bin/tessellon" verify "$work/x.exe"
  rm "$work/x.exe"
}
check "$work/prefix"
mv "$work/prefix" "$work/moved"
check "$work/moved"
