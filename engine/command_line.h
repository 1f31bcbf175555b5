// The engine's command line: splitting into atoms and reading each atom.
//
// Pure functions over text, so every rule is tested on any system; the entry point
// stores the result in the install context.
#pragma once

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// At most this many atoms are read; the rest of the command line is ignored.
constexpr int kMaxCommandLineAtoms = 19;

struct CommandLineOptions {
  bool automatic = false;
  bool uninstall = false;
  bool start_minimized = false;
  // /allusers, /currentuser: for a package that asks who it installs for, the answer
  // (the later one wins). Packages of a fixed scope ignore them.
  bool all_users = false;
  bool current_user = false;
  String install_dir;        // /d:
  String product_name;       // /n:
  String uninstall_product;  // /u:
  String run_after_install;  // /r:
  String language;           // /lang: a language code of the package ("de", "pt-BR")
  // /b1:, /b2:, /b3: as the command line gave them, each addition after a line end.
  // They are joined to the package's batch texts once, where each batch runs.
  String batch_additions[3];
};

struct CommandLineResult {
  enum class Error { kNone, kUnexpectedParameter, kIllegalAtom };
  CommandLineOptions options;
  Error error = Error::kNone;
  String offending_atom;  // the atom as it was given, for the usage message
};

// Splits the text after the program name into atoms (quotes kept, "" inside quotes
// standing for one quote; an empty atom ends the list; at most kMaxCommandLineAtoms).
Array<String> SplitCommandLineAtoms(const String& text);

// Reads the atoms in order; stops at the first atom that is not accepted.
CommandLineResult ParseCommandLine(const String& text);

// The complaint line that opens the usage message for a parse error.
String UsageComplaint(const CommandLineResult& result);

// Stops the run with the usage message: the complaint, then the syntax naming the
// program file, formatted and cut like every formatted fatal text.
[[noreturn]] void StopWithUsage(const String& complaint, const String& program_file_name);

// The path of the running program as the process command line names it: the first
// quoted section, else the text up to the first space; with ".EXE" appended when it
// has no extension. An empty command line gives module_path.
String OwnPathFromCommandLine(const String& command_line, const String& module_path);

}  // namespace tess
