// An installation over an earlier one of the same product at the same location: the
// earlier record's entries stay in the new "Uninstall.DAT", so that the removal takes
// away everything any installed version put there, also the files, shortcuts and
// folders that the newer package no longer names. Nothing is deleted at the upgrade.
#pragma once

#include "core/containers.h"
#include "core/string.h"
#include "install/uninstall_data_file.h"
#include "install/uninstall_data_file_reader.h"
#include "system/file_layer.h"
#include "system/registry.h"

namespace tess {

struct EarlierRecord {
  bool found = false;
  String dat_path;     // the earlier "Uninstall.DAT"
  String uninstaller;  // the uninstaller its Uninstall key names
  UninstallDatContents contents;
};

// The record of the product's earlier installation, when the product's Uninstall key
// names `install_dir` as its location (letter case ignored) and its "Uninstall.DAT"
// reads. Reads the key as the earlier installation left it, so it runs before the new
// values are written. `root` holds the product's Uninstall key (HKEY_CURRENT_USER for an
// installation for the current user only).
EarlierRecord ReadEarlierRecord(RegistryBackend& registry, FileSystem& fs,
                                const String& product_name, const String& install_dir,
                                RegistryRoot root = RegistryRoot::kLocalMachine);

// Adds to `record` what the earlier record lists and the new one does not name: file and
// folder lines (shortcuts and their folders among them), created folders and created
// keys, each once (paths compared with ASCII letters folded). The earlier record file and
// uninstaller are added as files when they lie elsewhere than the new ones, which then
// replace them.
void KeepEarlierEntries(UninstallRecord& record, const EarlierRecord& earlier,
                        const String& dat_path, const String& uninstaller);

}  // namespace tess
