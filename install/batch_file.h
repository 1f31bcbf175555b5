// The text of a batch file: the SET lines that hand the engine's path variables to the
// batch, then the package's commands. Pure functions, so every rule is tested on any
// system; install/batch_runner.h writes and runs the result.
//
// A value is data, never a command: on NT every SET line is written as SET "Name=value"
// with each "%" doubled, so a folder such as "C:\Users\Tom & Jerry\100%" neither starts
// a command nor breaks the line. The old systems' interpreter knows no quoted SET; it
// gets the plain form. The file is composed in UTF-8 and converted at the end to the
// OEM code page that the interpreter reads.
#pragma once

#include "core/containers.h"
#include "core/string.h"

namespace tess {

class PathVariables;

struct BatchVariable {
  const char* name;
  String value;  // engine text (ANSI, or "|" + UTF-8)
};

// The variables in file order: InstallDir and InstallDrive (only for a non-empty
// directory), Bits, then the path variables from UninstallDir to OldVersion.
Vector<BatchVariable> BatchVariables(PathVariables& variables, const String& directory,
                                     bool windows_64bit);

// Only blanks, TABs, CRs and LFs (or nothing).
bool IsBlankBatchText(const String& text);
// The text without its lines that read PAUSE (letter case ignored, blanks and one
// leading "@" around it allowed); other lines unchanged.
String DropPauseLines(const String& text);
// Every line end (CR LF, LF or CR alone) as CR LF, and a CR LF after the last line.
String WithCrLfLineEnds(const String& text);

// One SET line with its CR LF, in UTF-8. `quoted` selects SET "Name=value" with "%"
// doubled; the plain form is SET Name=value. Quotes and line ends cannot be part of a
// value in either form; they are left out.
String BatchSetLine(const char* name, const String& value, bool quoted);

// The whole file in UTF-8: "@echo off", the SET lines, the commands with CR LF ends.
String ComposeBatchFile(const Vector<BatchVariable>& variables, const String& commands,
                        bool quoted);

// The file's bytes for the interpreter: UTF-8 converted to the OEM code page (the
// UTF-8 itself where the system cannot convert).
String InterpreterBytes(const String& utf8);

// The interpreter's command line for a batch file, with the output sent to
// output_file when that is not empty. On NT the paths are quoted and the whole command
// after /c is quoted once more, which cmd strips again; the old systems get the short
// paths as they are.
String BatchCommandLine(const String& interpreter, const String& batch_file,
                        const String& output_file, bool nt);

}  // namespace tess
