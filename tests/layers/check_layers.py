#!/usr/bin/env python3
"""check_layers.py SOURCE_DIR: every include between the project's folders follows the
order of the layers, so a lower layer never reaches a higher one.

The engine's libraries: core, then system, then package and crash, then install and ui
(which share a tier), then uninstall, then engine; the one header of engine/ that the
phases below it take is the run record, install_context.h, which is data only.

The builder's stages are ordered as in builder/CMakeLists.txt: each stage includes only
itself and the stages before it, and nothing in the builder reaches the engine's
installation, wizard, removal or entry-point folders."""
import pathlib
import re
import sys

BUILDER_STAGES = ["platform", "output", "encode", "image", "project", "reader", "assemble",
                  "sandbox", "commands"]
ENGINE_ONLY = ["install", "ui", "uninstall", "engine"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z0-9_]+)/([a-z0-9_]+)?', re.M)


ENGINE_TIERS = {"core": 0, "system": 1, "package": 2, "crash": 2, "install": 3, "ui": 3,
                "uninstall": 4, "engine": 5}
RUN_RECORD = re.compile(r'^\s*#\s*include\s+"engine/install_context\.h"', re.M)


def engine_faults(root):
    faults = []
    for folder, tier in ENGINE_TIERS.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            text = RUN_RECORD.sub("", path.read_text(encoding="utf-8"))
            for top, _ in INCLUDE.findall(text):
                if top in ENGINE_TIERS and ENGINE_TIERS[top] > tier:
                    faults.append(f"{path.relative_to(root).as_posix()}: {folder} includes the "
                                  f"higher layer {top}/")
    return faults


def builder_faults(root):
    faults = []
    builder = root / "builder"
    for path in sorted(builder.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        rel = path.relative_to(builder)
        own = rel.parts[0] if len(rel.parts) > 1 else None  # main.cpp sits above the stages
        for top, sub in INCLUDE.findall(path.read_text(encoding="utf-8")):
            where = f"builder/{rel.as_posix()}"
            if top in ENGINE_ONLY:
                faults.append(f"{where}: includes {top}/, which the builder never uses")
            if top != "builder" or own is None:
                continue
            if sub not in BUILDER_STAGES:
                faults.append(f"{where}: includes builder/{sub}/, which is no stage")
            elif BUILDER_STAGES.index(sub) > BUILDER_STAGES.index(own):
                faults.append(f"{where}: stage {own} includes the later stage {sub}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1])
    faults = engine_faults(root) + builder_faults(root)
    for f in faults:
        print(f)
    print("layers: " + ("%d faults" % len(faults) if faults else "every include follows the order"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
