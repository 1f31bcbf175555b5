// tessellon: the package builder's command line.
//
//   tessellon build [PROJECT.toml] [--engine ENGINE.exe] [--files DIR] -o setup.exe
//             [--level fast|best|max|store] [--archive-in-file] [--strip-uninstaller]
//             [--verify-checksums] [--name PRODUCT] [--chunk-size BYTES] [--threads N]
//   tessellon inspect [--json] setup.exe
//   tessellon verify setup.exe
//
// Exit codes: 0 success; 1 a failed build or a corrupt installer; 2 a usage error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "builder/build_installer.h"
#include "builder/data_files.h"
#include "builder/inspect.h"
#include "builder/installer_reader.h"
#include "builder/pe_editor.h"
#include "builder/project_build.h"

namespace {

using namespace tess::builder;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: tessellon build [PROJECT.toml] [--engine ENGINE.exe] [--files DIR] -o OUTPUT.exe\n"
    "                       [--level fast|best|max|store] [--archive-in-file] "
    "[--strip-uninstaller]\n"
    "                       [--verify-checksums] [--name PRODUCT] [--chunk-size BYTES]\n"
    "                       [--threads N]\n"
    "       tessellon inspect [--json] INSTALLER.exe\n"
    "       tessellon verify INSTALLER.exe\n"
    "\n"
    "build    writes the engine with a package section holding the description and the\n"
    "         files of DIR (recursively) into OUTPUT.exe\n"
    "inspect  prints the sections, header fields, sizes and the file list of an installer\n"
    "verify   checks every region and checksum; exits 1 naming the corrupt-installer code\n"
    "         the engine would report\n";

struct UsageError {
  std::string message;
};

bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int64_t ParseNumber(const std::string& option, const std::string& text) {
  try {
    size_t used = 0;
    long long v = std::stoll(text, &used);
    if (used == text.size() && v >= 0) return v;
  } catch (...) {
  }
  throw UsageError{option + ": not a number: " + text};
}

int Build(const std::vector<std::string>& args) {
  BuildInput input;
  std::string files_dir, project;
  std::optional<ChunkStorage> level;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
      return args[++i];
    };
    if (a == "--engine")
      input.engine = value();
    else if (a == "--files")
      files_dir = value();
    else if (a == "-o" || a == "--output")
      input.output = value();
    else if (a == "--name")
      input.product_name = value();
    else if (a == "--archive-in-file")
      input.options.archive_in_file = true;
    else if (a == "--strip-uninstaller")
      input.options.strip_uninstaller = true;
    else if (a == "--verify-checksums")
      input.options.verify_checksums = true;
    else if (a == "--chunk-size")
      input.options.chunk_size = ParseNumber(a, value());
    else if (a == "--threads")
      input.options.threads = static_cast<unsigned>(ParseNumber(a, value()));
    else if (a == "--level") {
      const std::string& name = value();
      if (name == "fast")
        level = ChunkStorage::kFast;
      else if (name == "best")
        level = ChunkStorage::kBest;
      else if (name == "max")
        level = ChunkStorage::kMax;
      else if (name == "store")
        level = ChunkStorage::kStore;
      else
        throw UsageError{"--level: expected fast, best, max or store, not " + name};
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError{"unknown option " + a};
    } else if (project.empty()) {
      project = a;
    } else {
      throw UsageError{"unexpected argument " + a};
    }
  }
  if (!project.empty()) ApplyProject(LoadProject(project), input);
  if (level) input.options.storage = *level;
  if (input.engine.empty()) {
    const std::optional<std::filesystem::path> engine = FindEngine();
    if (!engine) {
      std::string places;
      for (const std::filesystem::path& p : EngineCandidates()) places += "\n  " + p.string();
      throw BuildError("no engine found; looked for" + places + "\nname one with --engine");
    }
    input.engine = *engine;
  }
  if (input.output.empty()) throw UsageError{"-o is required"};
  if (!files_dir.empty()) input.files = FilesFromFolder(files_dir);

  TerminalProgress progress;
  BuildSummary s = BuildInstaller(input, &progress);
  std::printf(
      "%s: %d files, %lld bytes of content, archive %lld bytes in %lld chunks, installer %lld "
      "bytes\n",
      input.output.string().c_str(), s.file_count, static_cast<long long>(s.content_size),
      static_cast<long long>(s.archive_size), static_cast<long long>(s.chunk_count),
      static_cast<long long>(s.installer_size));
  return 0;
}

int InspectOrVerify(const std::vector<std::string>& args, bool verify) {
  bool json = false;
  std::string path;
  for (const std::string& a : args) {
    if (!verify && a == "--json")
      json = true;
    else if (!a.empty() && a[0] == '-')
      throw UsageError{"unknown option " + a};
    else if (path.empty())
      path = a;
    else
      throw UsageError{"unexpected argument " + a};
  }
  if (path.empty()) throw UsageError{"an installer file is required"};
  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    std::fprintf(stderr, "tessellon: %s: cannot be read: %s\n", path.c_str(), std::strerror(errno));
    return kExitFailure;
  }
  InstallerReport report = ReadInstaller(bytes);
  std::string out = verify ? path + ": " + VerifyText(report)
                    : json ? InspectJson(report)
                           : InspectText(report);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return report.result == 0 ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? kExitUsage : 0;
  }
  if (args[0] == "--version") {
    std::printf("tessellon %s\nengine    %s\ncatalogs  %s\n", TESS_VERSION,
                FindEngine().value_or("(none found)").string().c_str(),
                FindCatalogDir().string().c_str());
    return 0;
  }
  std::string command = args[0];
  args.erase(args.begin());
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  try {
    if (command == "build") return Build(args);
    if (command == "inspect") return InspectOrVerify(args, false);
    if (command == "verify") return InspectOrVerify(args, true);
    throw UsageError{"unknown command " + command};
  } catch (const UsageError& e) {
    std::fprintf(stderr, "tessellon: %s\n\n%s", e.message.c_str(), kUsage);
    return kExitUsage;
  } catch (const BuildError& e) {
    std::fprintf(stderr, "tessellon: error: %s\n", e.what());
    return kExitFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessellon: error: %s\n", e.what());
    return kExitFailure;
  }
}
