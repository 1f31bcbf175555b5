/*
 * Turns an argument vector into the run of one subcommand and an exit code. Each Add function
 * registers a subcommand's options with CLI11 and returns a closure that shares the option storage
 * with the parser, so the closure sees values parsed after it was made. RunCommandLine registers
 * the commands, checks the first word and the option names itself, lets CLI11 parse the rest and
 * then calls the closure of the parsed command. Misuse found on the way returns kExitUsage before
 * a closure runs; an exception from a closure is printed and returns kExitFailure.
 */
#include "builder/commands/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "builder/assemble/build_installer.h"
#include "builder/assemble/project_build.h"
#include "builder/assemble/signing.h"
#include "builder/commands/extract.h"
#include "builder/commands/inspect.h"
#include "builder/commands/manifest.h"
#include "builder/output/build_error.h"
#include "builder/platform/data_files.h"
#include "builder/platform/utf8_path.h"
#include "builder/project/cli_values.h"
#include "builder/project/destinations.h"
#include "builder/project/project.h"
#include "builder/reader/installer_reader.h"
#include "builder/sandbox/confined_step.h"
#include "builder/sandbox/sandbox_test.h"

#ifndef TESS_VERSION
#define TESS_VERSION "0"
#endif

namespace tess::builder {
namespace {

// A subcommand and what it runs once its command line is read (returns the exit code).
struct Command {
  // Owned by the CLI::App it was added to, so a Command must not outlive that object.
  CLI::App* app;
  std::function<int(std::ostream& out, std::ostream& err)> run;
};

// A size option's text ("16MiB") becomes its byte count within [min, max].
CLI::Validator SizeIn(int64_t min, int64_t max) {
  // The validator rewrites its text, so it has to be attached with transform(): CLI11's check()
  // drops changes to the text, and "16MiB" would then reach the integer conversion unchanged. An
  // empty return string means the value is accepted.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const std::optional<int64_t> size = ParseSize(text);
        if (!size) return "expected a size such as 16MiB, 64KiB or 4096, not '" + text + "'";
        if (*size < min || *size > max) {
          return "must be between " + std::to_string(min) + " and " + std::to_string(max) +
                 " bytes, not " + text;
        }
        // "16MiB" becomes "16777216", which CLI11 can convert to the int64_t field.
        text = std::to_string(*size);
        return "";
      },
      "");
}

// Accepts a plain decimal count within [min, max]. The text is left as it is, so this one works
// with check().
CLI::Validator CountIn(int64_t min, int64_t max) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        // The digit test comes first because ParseSize also takes units: "16KiB" must not pass as
        // a thread count or as seconds. A sign is not a digit either, so "-1" gets the range
        // message rather than a conversion error.
        const std::optional<int64_t> n = text.find_first_not_of("0123456789") == std::string::npos
                                             ? ParseSize(text)
                                             : std::nullopt;
        if (!n || *n < min || *n > max) {
          return "expected a number from " + std::to_string(min) + " to " + std::to_string(max) +
                 ", not '" + text + "'";
        }
        return "";
      },
      "");
}

// Accepts the names StorageByName knows. The build command relies on this when it dereferences the
// result of the same lookup without testing it.
CLI::Validator Level() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (StorageByName(text)) return "";
        return "expected " + StorageLevelList() + ", not '" + text + "'";
      },
      "");
}

// Paths on the command line are UTF-8 (builder/console.h); CLI11's own checks would
// read them in the ANSI code page on Windows.
CLI::Validator Existing(std::filesystem::file_type wanted) {
  // With directory as the wanted type the path must be a folder. With any other type it must
  // merely exist and not be a folder, so a pipe or a device passes as a file.
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        std::error_code ec;
        const std::filesystem::file_type type =
            std::filesystem::status(PathFromUtf8(text), ec).type();
        const bool folder = wanted == std::filesystem::file_type::directory;
        // An unreadable status, for example below a folder without search permission, is reported
        // in the same words as a missing path.
        if (ec || type == std::filesystem::file_type::not_found ||
            type == std::filesystem::file_type::none) {
          return (folder ? "Directory does not exist: " : "File does not exist: ") + text;
        }
        if (folder && type != std::filesystem::file_type::directory)
          return "Directory is actually a file: " + text;
        if (!folder && type == std::filesystem::file_type::directory)
          return "File is actually a directory: " + text;
        return "";
      },
      "");
}

// What a file type is called in a message.
const char* FileTypeName(std::filesystem::file_type type) {
  switch (type) {
    case std::filesystem::file_type::directory:
      return "a folder";
    case std::filesystem::file_type::character:
      return "a character device";
    case std::filesystem::file_type::block:
      return "a block device";
    case std::filesystem::file_type::fifo:
      return "a FIFO (named pipe)";
    case std::filesystem::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

// An output is written beside itself and renamed over the old one, which would replace
// a device node or a pipe (as root, -o /dev/null would replace the system's) with a
// regular file: an existing output must be a regular file (or a link to one).
CLI::Validator Replaceable() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::error_code ec;
        // status() follows links, so a link is judged by what it points to. A dangling link counts
        // as not found and passes.
        const std::filesystem::file_type type =
            std::filesystem::status(PathFromUtf8(text), ec).type();
        // A path whose status cannot be read passes too: the check rejects just what is known to
        // exist as something else.
        if (ec || type == std::filesystem::file_type::not_found ||
            type == std::filesystem::file_type::regular) {
          return "";
        }
        return std::string("exists and is ") + FileTypeName(type) +
               "; name a new file or a regular file to replace: " + text;
      },
      "");
}

bool ReadFile(const std::string& path, std::string* bytes) {
  // Binary mode keeps the bytes as they are stored. Windows text mode would translate line ends
  // and shift the offsets the installer reader works with.
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Registers build. The closure fills a BuildInput in a fixed order: command-line switches, then
// the project, then the command-line level, then the engine and the files of --files. After that
// it builds and, if asked, signs.
Command AddBuild(CLI::App& tool) {
  CLI::App* c = tool.add_subcommand("build", "Writes an installer from a project and its files");
  c->footer(
      "The installer is the engine with a package section holding the project's\n"
      "description and its files, and those of --files DIR (recursively).\n\n"
      "Examples:\n"
      "  tessellon build examples/hello/project.toml -o hello-setup.exe\n"
      "  tessellon build --files dist --name Widget --level fast -o widget-setup.exe\n"
      "  tessellon build project.toml -o setup.exe --sign-cert cert.pem --sign-key key.pem\n"
      "  tessellon build project.toml -o setup.exe --sign-cert cert.pem --sign-key key.pem \\\n"
      "      --sign-pass-file key.pass");
  struct Args {
    std::string project, engine, files, output, name, level;
    // The default comes from ContainerOptions, 16 << 20 = 16777216 bytes. The "16MiB" given to
    // default_str below is help text and does not set the value, so the two have to be kept equal
    // by hand.
    int64_t chunk_size = ContainerOptions{}.chunk_size;
    unsigned threads = 0;
    bool archive_in_file = false, strip_uninstaller = false, verify_checksums = false;
    std::string sign_cert, sign_key, sign_pass_file, sign_pass_env;
  };
  // CLI11 keeps references to these fields and writes them while parsing, after this function has
  // returned. Holding them on the heap keeps their addresses fixed, and the closure's copy of the
  // pointer keeps them alive until it runs.
  auto a = std::make_shared<Args>();
  c->add_option("PROJECT.toml", a->project, "The project file (docs/project-file.md)")
      ->type_name("")
      ->check(Existing(std::filesystem::file_type::regular));
  c->add_option("-o,--output", a->output, "The installer to write")
      ->required()
      ->type_name("OUTPUT.exe")
      ->check(Replaceable());
  c->add_option("--engine", a->engine,
                "The engine to build on; by default the one beside the builder, in its\n"
                "prefix's share/tessellon or in its build tree (see tessellon --version)")
      ->type_name("ENGINE.exe")
      ->check(Existing(std::filesystem::file_type::regular));
  c->add_option("--files", a->files, "Also install every file of DIR, named by its path in it")
      ->type_name("DIR")
      ->check(Existing(std::filesystem::file_type::directory));
  c->add_option("--name", a->name, "The product name when no project gives one")
      ->type_name("PRODUCT");
  c->add_option("--level", a->level,
                "Compression: " + StorageLevelList() + " (default: the project's, else best)")
      ->type_name("LEVEL")
      ->check(Level());
  // From 64 bytes up to 256 << 20 = 268435456 bytes (256 MiB), both ends included. transform() is
  // needed here because SizeIn replaces the text by the byte count.
  c->add_option("--chunk-size", a->chunk_size, "Bytes of file records per archive chunk")
      ->type_name("SIZE")
      ->default_str("16MiB")
      ->transform(SizeIn(64, 256 << 20));
  c->add_option("--threads", a->threads, "Compression threads; 0 takes one per core")
      ->type_name("N")
      ->default_str("0")
      ->check(CountIn(0, 1024));
  c->add_flag("--archive-in-file", a->archive_in_file,
              "Keep the archive behind the section, at the end of the file");
  c->add_flag("--strip-uninstaller", a->strip_uninstaller,
              "The uninstaller is the engine without the package");
  c->add_flag("--verify-checksums", a->verify_checksums,
              "The engine checks its own checksum and every chunk's");
  CLI::Option* cert =
      c->add_option("--sign-cert", a->sign_cert,
                    "Sign the installer with this code-signing certificate (PEM or DER),\n"
                    "through osslsigncode")
          ->type_name("CERT")
          ->check(Existing(std::filesystem::file_type::regular));
  CLI::Option* key =
      c->add_option("--sign-key", a->sign_key, "The certificate's private key (PEM or DER)")
          ->type_name("KEY")
          ->check(Existing(std::filesystem::file_type::regular));
  // Each needs the other, so the closure can test sign_cert alone to know that both were given.
  cert->needs(key);
  key->needs(cert);
  CLI::Option* pass_file = c->add_option("--sign-pass-file", a->sign_pass_file,
                                         "An encrypted key's password: the first line of FILE")
                               ->type_name("FILE")
                               ->check(Existing(std::filesystem::file_type::regular));
  CLI::Option* pass_env =
      c->add_option("--sign-pass-env", a->sign_pass_env,
                    "An encrypted key's password: the value of the environment variable NAME")
          ->type_name("NAME");
  // A password option needs the key, and the key needs the certificate, so a password without a
  // signing request is a usage error. The exclusion keeps the request to one password source, as
  // SigningRequest expects.
  pass_file->needs(key);
  pass_env->needs(key);
  pass_file->excludes(pass_env);

  return {
      c, [a](std::ostream& out, std::ostream&) {
        BuildInput input;
        input.engine = PathFromUtf8(a->engine);
        input.output = PathFromUtf8(a->output);
        // Without --name the default product name of BuildInput stays. A project replaces either
        // one in ApplyProject.
        if (!a->name.empty()) input.product_name = a->name;
        input.options.chunk_size = a->chunk_size;
        input.options.threads = a->threads;
        input.options.archive_in_file = a->archive_in_file;
        input.options.strip_uninstaller = a->strip_uninstaller;
        input.options.verify_checksums = a->verify_checksums;
        // Lets a clash with --files name the project line that already claims the place. It stays
        // empty without a project, and then no file of --files can clash here.
        std::map<std::string, std::string> project_places;  // destination -> "file:line"
        if (!a->project.empty()) {
          const Project project = LoadProject(PathFromUtf8(a->project));
          for (const ProjectFile& f : project.files) {
            // emplace keeps the first entry for a key, so when two records share a destination the
            // message points to the earlier one.
            project_places.emplace(
                FileDestinationKey(f.kind, f.name, f.target, f.to_uninstall_data_folder),
                a->project + ":" + std::to_string(f.line));
          }
          // Has to run after the switches above are set, because it combines them with the
          // project's by OR, and before the level below, because it overwrites the storage level.
          ApplyProject(project, input);
        }
        // Without --level the project's level stays or, with no project, the default of
        // ContainerOptions. The dereference relies on the Level() check at parsing.
        if (!a->level.empty()) input.options.storage = *StorageByName(a->level);
        // The search runs just when --engine was not given. If it finds nothing, the error lists
        // the candidate paths, one to a line.
        if (input.engine.empty()) {
          const std::optional<std::filesystem::path> engine = FindEngine();
          if (!engine) {
            std::string places;
            for (const std::filesystem::path& p : EngineCandidates())
              places += "\n  " + PathToUtf8(p);
            throw BuildError("no engine found; looked for" + places + "\nname one with --engine");
          }
          input.engine = *engine;
        }
        if (!a->files.empty()) {
          std::vector<BuildFile> files = FilesFromFolder(PathFromUtf8(a->files));
          // The whole folder is compared before any of it is added. The key is made as for an
          // application file with no target folder, which is what FilesFromFolder yields. As an
          // example, "Readme.txt" in DIR clashes with a project's application file "readme.txt".
          for (const BuildFile& f : files) {
            const auto place = project_places.find(
                FileDestinationKey(FileKind::kAppFile, f.record.name.view(), "", false));
            if (place != project_places.end()) {
              throw BuildError(PathToUtf8(f.source) + " goes to the same place as the record at " +
                               place->second + " (names compare without letter case)");
            }
          }
          // The files of --files follow the project's in the list.
          input.files.insert(input.files.end(), files.begin(), files.end());
        }
        TerminalProgress progress;
        BuildSummary s = BuildInstaller(input, &progress);
        if (!a->sign_cert.empty()) {
          // Runs on the file BuildInstaller has just written and replaces it in place. If it
          // throws, the summary line below is not printed and the command fails.
          SignInstaller(input.output, {PathFromUtf8(a->sign_cert), PathFromUtf8(a->sign_key),
                                       PathFromUtf8(a->sign_pass_file), a->sign_pass_env});
          // The signature makes the file larger than the size BuildInstaller reported, so the size
          // is read again. The archive and content figures still hold, since they describe what
          // was packed.
          s.installer_size = static_cast<int64_t>(std::filesystem::file_size(input.output));
        }
        out << PathToUtf8(input.output) << ": " << s.file_count << " files, " << s.content_size
            << " bytes of content, archive " << s.archive_size << " bytes in " << s.chunk_count
            << " chunks, installer " << s.installer_size << " bytes"
            << (a->sign_cert.empty() ? "" : ", signed") << "\n";
        return kExitSuccess;
      }};
}

// inspect and verify read one installer and print a report of it.
Command AddReport(CLI::App& tool, bool verify) {
  CLI::App* c = verify ? tool.add_subcommand("verify", "Checks an installer as the engine reads it")
                       : tool.add_subcommand("inspect", "Shows what an installer holds");
  c->footer(verify ? "Checks every region and checksum; exits 1 naming the corrupt-installer\n"
                     "code the engine would report.\n\n"
                     "Example:\n  tessellon verify hello-setup.exe"
                   : "Shows the sections, header fields, sizes, the decoded description and\n"
                     "the file list.\n\n"
                     "Examples:\n  tessellon inspect hello-setup.exe\n"
                     "  tessellon inspect --json hello-setup.exe");
  auto path = std::make_shared<std::string>();
  // For verify no --json flag is registered, so this stays false there and the text form is
  // printed.
  auto json = std::make_shared<bool>(false);
  // Has no Existing() check: a missing installer is found when the closure opens it, and so ends
  // with kExitFailure rather than as a usage error.
  c->add_option("INSTALLER.exe", *path, "The installer to read")->type_name("")->required();
  if (!verify) c->add_flag("--json", *json, "One JSON object instead of text");
  return {c, [path, json, verify](std::ostream& out, std::ostream& err) {
            std::string bytes;
            if (!ReadFile(*path, &bytes)) {
              err << "tessellon: " << *path << ": cannot be read: " << std::strerror(errno) << "\n";
              return kExitFailure;
            }
            // A corrupt installer comes back as a non-zero result in the report. The report is
            // printed either way, and the result then decides the exit code.
            const InstallerReport report = ReadInstaller(bytes);
            out << (verify  ? *path + ": " + VerifyText(report)
                    : *json ? InspectJson(report)
                            : InspectText(report));
            return report.result == 0 ? kExitSuccess : kExitFailure;
          }};
}

// extract writes (or with --list only reads) every file of an installer.
Command AddExtract(CLI::App& tool) {
  CLI::App* c = tool.add_subcommand("extract", "Writes the files an installer holds into a folder");
  c->footer(
      "Every file goes below DIR in a folder of its kind (app, shared, font, system, ...)\n"
      "with its path, date and read-only attribute; every checksum is checked. A corrupt\n"
      "installer exits 1 naming the engine's corrupt-installer code and leaves DIR as it\n"
      "was. DIR defaults to the installer's name without .exe and must not exist or be\n"
      "empty.\n\n"
      "Examples:\n  tessellon extract hello-setup.exe hello-files\n"
      "  tessellon extract --list --json hello-setup.exe");
  struct Args {
    std::string installer, dir;
    bool list = false, json = false;
  };
  auto a = std::make_shared<Args>();
  // As in inspect and verify, a path that cannot be opened is a failure of the run, not a usage
  // error.
  c->add_option("INSTALLER.exe", a->installer, "The installer to read")->type_name("")->required();
  c->add_option("DIR", a->dir, "The folder to write")->type_name("");
  c->add_flag("--list", a->list, "Only list and check the files; write nothing");
  c->add_flag("--json", a->json, "One JSON object instead of text");
  return {
      c, [a](std::ostream& out, std::ostream& err) {
        std::string bytes;
        if (!ReadFile(a->installer, &bytes)) {
          err << "tessellon: " << a->installer << ": cannot be read: " << std::strerror(errno)
              << "\n";
          return kExitFailure;
        }
        std::filesystem::path dir = PathFromUtf8(a->dir);
        if (dir.empty()) {
          dir = PathFromUtf8(a->installer);
          // Drops the last extension, whatever it is: "out/hello-setup.exe" gives
          // "out/hello-setup", so the folder lands beside the installer and not in the current
          // folder.
          dir.replace_extension();
        }
        // The third argument selects listing. The folder is worked out and passed in that case
        // too, and both report writers receive the same three values.
        const ExtractReport report = ExtractInstaller(bytes, dir, a->list);
        out << (a->json ? ExtractJson(report, dir, a->list) : ExtractText(report, dir, a->list));
        return report.ok() ? kExitSuccess : kExitFailure;
      }};
}

// manifest writes a package manager's manifest of an installer.
Command AddManifest(CLI::App& tool) {
  CLI::App* c =
      tool.add_subcommand("manifest", "Writes a package manager's manifest of an installer");
  c->footer(
      "The manifest takes the product name (the Uninstall key's name, as product code),\n"
      "version, publisher, description and exit codes from the package, and the\n"
      "installer's SHA-256. Without --output it prints the one-file form; with it, it\n"
      "writes the version, installer and locale files a package repository takes.\n\n"
      "Example:\n"
      "  tessellon manifest --winget hello-setup.exe --url https://example.com/hello-setup.exe");
  struct Args {
    std::string installer, output;
    bool winget = false;
    ManifestOptions options;
  };
  auto a = std::make_shared<Args>();
  c->add_option("INSTALLER.exe", a->installer, "The installer to describe")
      ->type_name("")
      ->required();
  // Required although it is the one format there is, so the command line always states the format.
  // The closure does not branch on it; a second format would need that branch.
  c->add_flag("--winget", a->winget, "The Windows Package Manager's manifest")->required();
  c->add_option("--url", a->options.url, "Where users download the installer")
      ->type_name("URL")
      ->required();
  c->add_option("--id", a->options.identifier,
                "The package identifier (default: Publisher.Product from the package)")
      ->type_name("ID");
  // The default shown here and the one for --locale are help text. When the options are absent,
  // the values in force are those ManifestOptions starts with, so a change has to be made in both
  // places.
  c->add_option("--license", a->options.license, "The licence named in the manifest")
      ->type_name("TEXT")
      ->default_str("Proprietary");
  c->add_option("--locale", a->options.locale, "The manifest's locale")
      ->type_name("LOCALE")
      ->default_str("en-US");
  c->add_option("-o,--output", a->output, "Write the multi-file manifest into DIR")
      ->type_name("DIR");
  return {c, [a](std::ostream& out, std::ostream& err) {
            std::string bytes;
            if (!ReadFile(a->installer, &bytes)) {
              err << "tessellon: " << a->installer << ": cannot be read: " << std::strerror(errno)
                  << "\n";
              return kExitFailure;
            }
            const InstallerReport report = ReadInstaller(bytes);
            // Checked before anything is printed or created, so a package that cannot be described
            // leaves no output folder behind.
            if (std::string problem = ManifestProblem(report, a->options); !problem.empty()) {
              err << "tessellon: " << a->installer << ": " << problem << "\n";
              return kExitFailure;
            }
            if (a->output.empty()) {
              out << WingetSingleton(report, bytes, a->options);
              return kExitSuccess;
            }
            const std::filesystem::path folder = PathFromUtf8(a->output);
            // An existing folder is fine, and missing parents are made as well. A failure throws
            // and is printed by RunCommandLine.
            std::filesystem::create_directories(folder);
            for (const ManifestFile& f : WingetMultiFile(report, bytes, a->options)) {
              const std::filesystem::path path = folder / PathFromUtf8(f.name);
              std::ofstream file(path, std::ios::binary);
              file << f.text;
              // Flushing here brings out errors that buffering would hide until the destructor,
              // such as a full disk. A file that could not be opened fails the same test. Files
              // written earlier in the loop stay, and their paths have already been printed.
              if (!file.flush()) throw BuildError(PathToUtf8(path) + ": cannot be written");
              out << PathToUtf8(path) << "\n";
            }
            return kExitSuccess;
          }};
}

// test installs and removes an installer in a throw-away Wine prefix.
Command AddTest(CLI::App& tool) {
  CLI::App* c = tool.add_subcommand(
      "test", "Installs and removes an installer in a new Wine prefix and reports what is left");
  c->footer(
      "Makes a Wine prefix of its own (never the user's), installs the product unattended\n"
      "(/a), lists what the installation changed (files, folders, shortcuts, registry keys\n"
      "and values, pending reboot-time operations), removes it with the command its\n"
      "Uninstall key holds, restarts the prefix and reports every residue. Exits 0 only\n"
      "when the installation and the removal ran, nothing is left and nothing was tried\n"
      "beyond the prefix. Every program runs in a bubblewrap sandbox: the host read-only,\n"
      "no network, no drive letter for the host's files, its own Xvfb display; what the\n"
      "installer tried beyond the prefix is named. Needs Linux, Wine, Xvfb and bwrap, and\n"
      "refuses to run when the sandbox cannot be made.\n\n"
      "Examples:\n  tessellon test hello-setup.exe\n  tessellon test --win32 --keep "
      "hello-setup.exe\n  tessellon test --timeout 120 hello-setup.exe");
  struct Args {
    std::string installer;
    bool keep = false, json = false, win32 = false;
    int timeout = 600;
  };
  auto a = std::make_shared<Args>();
  // Unlike the commands that only read, this one checks the path while parsing, so a missing
  // installer is a usage error and no prefix is started for it.
  c->add_option("INSTALLER.exe", a->installer, "The installer to test")
      ->type_name("")
      ->required()
      ->check(Existing(std::filesystem::file_type::regular));
  c->add_flag("--keep", a->keep, "Keep the prefix afterwards and name its folder");
  c->add_flag("--win32", a->win32,
              "A 32-bit Windows prefix (WINEARCH=win32) instead of a 64-bit one");
  c->add_flag("--json", a->json, "One JSON object instead of text");
  // From one second to 86400, which is one day. Zero is refused, so it cannot be used to mean "no
  // limit".
  c->add_option("--timeout", a->timeout,
                "Seconds the installation and the removal may each take before they are ended")
      ->type_name("SECONDS")
      ->check(CountIn(1, 86400))
      ->capture_default_str();
  return {c, [a](std::ostream& out, std::ostream&) {
            SandboxOptions options;
            options.installer = PathFromUtf8(a->installer);
            options.keep = a->keep;
            options.win32 = a->win32;
            options.step_timeout = a->timeout;
            const SandboxReport report = RunSandboxTest(options);
            // Printed before the exit code is chosen, so an interrupted run still gives its
            // report. SIGINT, which is signal 2, then returns 130.
            out << (a->json ? SandboxJson(report) : SandboxText(report));
            // An interrupted run ends as the shell's convention for that signal.
            if (report.interrupted_by != 0) return 128 + report.interrupted_by;
            return report.clean() ? kExitSuccess : kExitFailure;
          }};
}

// sandbox-step runs one program of `test` inside its sandbox; `test` starts it through
// bwrap. Not listed: it refuses to run anywhere else.
Command AddSandboxStep(CLI::App& tool) {
  CLI::App* c = tool.add_subcommand("sandbox-step", "");
  // An empty group hides the command from the help, and RunCommandLine uses the same mark to leave
  // it out of the commands it suggests.
  c->group("");
  struct Args {
    int timeout = 600;
    std::vector<std::string> files, own, program;
  };
  auto a = std::make_shared<Args>();
  c->add_option("--timeout", a->timeout)->check(CountIn(1, 86400));
  // Each --file takes exactly two values and may be repeated. The values gather in one flat list:
  // "--file a b --file c d" gives a, b, c, d. Without allow_extra_args(false) CLI11 would let a
  // vector option go on taking the arguments that follow it.
  c->add_option("--file", a->files)->take_all()->expected(2)->allow_extra_args(false);
  c->add_option("--own", a->own)->take_all()->expected(1)->allow_extra_args(false);
  // After "--": the program and its own arguments, untouched.
  c->add_option("PROGRAM", a->program)->required();
  return {c, [a](std::ostream& out, std::ostream&) {
            ConfinedStep step;
            step.timeout_seconds = a->timeout;
            // Takes the flat list two at a time, so a, b, c, d becomes the pairs (a, b) and (c,
            // d). The first of a pair is a path, the second is passed on as text. Writing the
            // bound as i + 1 < size keeps an empty list from wrapping below zero.
            for (size_t i = 0; i + 1 < a->files.size(); i += 2)
              step.files.emplace_back(PathFromUtf8(a->files[i]), a->files[i + 1]);
            step.argv = a->program;
            for (const std::string& own : a->own) step.own.push_back(PathFromUtf8(own));
            return RunConfinedStep(step, out);
          }};
}

// CLI11's messages in the words of the other errors: the option first, then what it
// expected.
std::string UsageMessage(const std::string& what) {
  // The first pattern that matches the whole message wins, so the one for names starting with "-"
  // must stay ahead of the general ones: "--foo" becomes "unknown option --foo", while "extra.txt"
  // becomes "unexpected argument extra.txt". Likewise "--name: 1 required PRODUCT missing" becomes
  // "--name: needs a value (PRODUCT)". The patterns are compiled once, on first use.
  static const std::pair<std::regex, const char*> kRewrites[] = {
      {std::regex("^(\\S+): 1 required (\\S+) missing$"), "$1: needs a value ($2)"},
      {std::regex("^(\\S+): At Most 1 required but received ([0-9]+)$"),
       "$1: given $2 times; it takes one value"},
      {std::regex("^The following arguments? (?:was|were) not expected: (-.*)$"),
       "unknown option $1"},
      {std::regex("^The following argument was not expected: (.*)$"), "unexpected argument $1"},
      {std::regex("^The following arguments were not expected: (.*)$"), "unexpected arguments $1"},
  };
  for (const auto& [pattern, replacement] : kRewrites) {
    if (std::regex_match(what, pattern)) return std::regex_replace(what, pattern, replacement);
  }
  // A message no pattern fits is shown in CLI11's own words, so a change of its wording costs the
  // rewrite but not the message.
  return what;
}

// The first option of a command's arguments that the command does not have. Checked
// before parsing, because a missing required option or a stray value that CLI11 takes
// for a positional argument would otherwise be reported instead of the misspelt name.
std::string FirstUnknownOption(const CLI::App& command, int argc, const char* const* argv) {
  // Starts behind the program name and the subcommand, so the caller must have found the
  // subcommand in argv[1].
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // What follows "--" belongs to positional arguments, such as the program sandbox-step runs
    // with its own options.
    if (arg == "--") break;
    // An empty argument and a lone "-" are values, not options.
    if (arg.size() < 2 || arg[0] != '-') continue;
    const bool long_form = arg[1] == '-';
    // Cuts off an attached value: "--level=fast" gives "--level" and "-osetup.exe" gives "-o".
    // Without "=" find returns npos, and substr keeps the whole argument.
    const std::string name(long_form ? arg.substr(0, arg.find('=')) : arg.substr(0, 2));
    const CLI::Option* option = command.get_option_no_throw(name);
    if (!option) return name;
    // A value given separately is skipped, whatever it looks like ("--threads -1").
    const bool value_attached = long_form ? name.size() < arg.size() : arg.size() > 2;
    // Flags have a type size of 0 and take no separate value, so the argument after "--json" is
    // still looked at. After "--threads" the next one is skipped, and its CountIn check judges it
    // during parsing.
    if (option->get_type_size_max() > 0 && !value_attached) ++i;
  }
  return "";
}

// Handed to CLI11 as a function, so the engine and catalog folders are searched when --version is
// given and not on every start.
std::string VersionText() {
  return std::string("tessellon ") + TESS_VERSION + "\nengine    " +
         PathToUtf8(FindEngine().value_or("(none found)")) + "\ncatalogs  " +
         PathToUtf8(FindCatalogDir());
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App tool("Builds Windows installers from a project file and reads them back.", "tessellon");
  tool.require_subcommand(1);
  // Options are "--name" on every system: a Windows "/name" form would take an absolute
  // POSIX path (as Wine passes them) for an option.
  tool.allow_windows_style_options(false);
  tool.set_version_flag("--version", VersionText, "Show the version and where the engine is");
  tool.footer("Run 'tessellon COMMAND --help' for the options of one command.");
  // Every subcommand; a new one is one more line here.
  const Command commands[] = {
      AddBuild(tool),    AddReport(tool, false), AddReport(tool, true), AddExtract(tool),
      AddManifest(tool), AddTest(tool),          AddSandboxStep(tool),
  };
  // With no arguments the help goes to the error stream with the usage code. When asked for, as
  // just below, it goes to the output with success.
  if (argc < 2) {
    err << tool.help();
    return kExitUsage;
  }
  const std::string_view first = argv[1];
  // "help" is not a registered subcommand; this handles it standing alone. With further words, as
  // in "help build", it falls through to the unknown-command message.
  if (argc == 2 && first == "help") {
    out << tool.help();
    return kExitSuccess;
  }
  // Before the subcommand just these three options exist. Anything else is named here, before
  // CLI11 could complain about the missing subcommand instead.
  if (first.starts_with("-") && first != "-h" && first != "--help" && first != "--version") {
    err << "tessellon: unknown option " << first << "\nRun 'tessellon --help' for the options.\n";
    return kExitUsage;
  }
  if (!first.starts_with("-") &&
      std::none_of(std::begin(commands), std::end(commands),
                   [&](const Command& c) { return c.app->get_name() == first; })) {
    std::vector<std::string> listed;
    // Skips commands with an empty group, so a hidden one runs when named but is not suggested.
    for (const Command& c : commands)
      if (!c.app->get_group().empty()) listed.push_back(c.app->get_name());
    std::string names;
    for (size_t i = 0; i < listed.size(); ++i) {
      // Joins with commas and puts "or" before the last name: "build, inspect, verify, extract,
      // manifest or test".
      if (i > 0) names += i + 1 == listed.size() ? " or " : ", ";
      names += listed[i];
    }
    err << "tessellon: unknown command '" << first << "'; expected " << names
        << "\nRun 'tessellon --help' for the options.\n";
    return kExitUsage;
  }
  // When the first word is an option such as --help, no name matches and the scan is skipped.
  for (const Command& c : commands) {
    if (c.app->get_name() != first) continue;
    if (const std::string name = FirstUnknownOption(*c.app, argc, argv); !name.empty()) {
      err << "tessellon: unknown option " << name << "\nRun 'tessellon " << first
          << " --help' for the options.\n";
      return kExitUsage;
    }
  }
  try {
    tool.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions too, told apart by their success code.
    // exit() prints their text to out.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return tool.exit(e, out, err);  // --help, --version
    }
    std::string help = "tessellon --help";
    for (const Command& c : commands) {
      // A subcommand counts as parsed once CLI11 has entered it, even if its options then fail, so
      // the hint names the help of the command at fault. An error before that keeps the general
      // hint.
      if (c.app->parsed()) help = "tessellon " + c.app->get_name() + " --help";
    }
    err << "tessellon: " << UsageMessage(e.what()) << "\nRun '" << help << "' for the options.\n";
    return kExitUsage;
  }
  for (const Command& c : commands) {
    if (!c.app->parsed()) continue;
    // Parsing is over here, so what is thrown is a failure of the work itself: it is reported
    // without the help hint and with a different exit code than misuse.
    try {
      return c.run(out, err);
    } catch (const std::exception& e) {
      err << "tessellon: error: " << e.what() << "\n";
      return kExitFailure;
    }
  }
  // Reached only if no subcommand was parsed, which require_subcommand(1) already turns into a
  // parse error.
  return kExitUsage;
}

}  // namespace tess::builder
