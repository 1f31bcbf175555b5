/*
 * Copies a loaded project into the input of the build. Switches are combined with OR, so a project
 * can turn one on but not off. The storage level, description and product name replace what input
 * held, so a caller that wants its own level sets it after this call.
 */
#include "builder/assemble/project_build.h"

#include "builder/project/cli_values.h"

namespace tess::builder {

void ApplyProject(const Project& project, BuildInput& input) {
  const SetupData& d = project.setup;
  input.setup = d;
  input.product_name = d.DisplayName.str();
  ContainerOptions& o = input.options;
  o.archive_in_file = o.archive_in_file || d.ArchiveInFile != 0;
  o.strip_uninstaller = o.strip_uninstaller || d.Flag2(kFlag2StripUninstaller);
  o.verify_checksums = o.verify_checksums || d.Flag(kFlagVerifyChecksums);
  // A compression name that StorageByName does not know gives kBest.
  o.storage = StorageByName(project.compression).value_or(ChunkStorage::kBest);
  for (const ProjectFile& f : project.files) {
    BuildFile b;
    b.source = f.source;
    FileRecord& r = b.record;
    r.name = String(f.name);
    r.kind = static_cast<FileKind>(static_cast<int32_t>(f.kind));
    r.flags = f.Flags();
    r.attributes = f.attributes;
    r.date = f.date;
    r.text = String(f.text);
    r.shortcut_icon = String(f.shortcut_icon);
    r.shortcut_arguments = String(f.shortcut_arguments);
    r.target = String(f.target);
    r.shortcut_working_folder = String(f.shortcut_working_folder);
    r.package_option = f.package_option;
    // Appends, so files already in input keep their place ahead of the project's.
    input.files.push_back(std::move(b));
  }
}

}  // namespace tess::builder
