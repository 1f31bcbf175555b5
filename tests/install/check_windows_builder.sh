#!/bin/sh
# check_windows_builder.sh LINUX_BUILDER WINDOWS_BUILDER ENGINE SOURCE_DIR: the Windows
# builder under Wine writes the example's installer byte for byte as the Linux builder
# does, at the project's level and at the max level, on 1 and 4 threads. Exit 77
# (skipped) without the Windows builder or the engine.
set -eu
linux=$1 windows=$2 engine=$3 source=$4
for f in "$windows" "$engine"; do
  if [ ! -f "$f" ]; then
    echo "no $f (build the win64-builder and win32 presets first): skipped"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
for level in "" max; do
  for threads in 1 4; do
    set -- --threads "$threads"
    [ -z "$level" ] || set -- "$@" --level "$level"
    "$linux" build "$source/examples/hello/project.toml" --engine "$engine" -o "$work/linux.exe" \
      "$@" >/dev/null
    (cd "$work" && wine "$windows" build "$source/examples/hello/project.toml" --engine "$engine" \
      -o windows.exe "$@" >/dev/null)
    cmp "$work/linux.exe" "$work/windows.exe"
    echo "level ${level:-default}, threads $threads: identical"
  done
done
