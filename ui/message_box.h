// Message boxes of the engine.
//
// Every box goes through MessageBoxLocal: owned by the progress page while it exists,
// else by the installer window; its buttons carry the current language's texts.
// Texts that the package or a file supplies are formatted only through
// FormatUntrusted (core/safe_format.h), never as a format of their own.
#pragma once

#include <initializer_list>

#include "core/safe_format.h"
#include "core/string.h"

namespace tess {

struct InstallContext;

// System button codes returned by MessageBoxLocal.
constexpr int kBoxOk = 1;
constexpr int kBoxCancel = 2;
constexpr int kBoxRetry = 4;
constexpr int kBoxYes = 6;
constexpr int kBoxNo = 7;

// Box types (the system's MB_ values).
constexpr unsigned kBoxTypeOk = 0x0;
constexpr unsigned kBoxTypeOkCancel = 0x1;
constexpr unsigned kBoxTypeYesNo = 0x4;
constexpr unsigned kBoxIconHand = 0x10;
constexpr unsigned kBoxIconQuestion = 0x20;
constexpr unsigned kBoxIconExclamation = 0x30;
constexpr unsigned kBoxIconInformation = 0x40;

// The caption of error boxes: the current language's message 21, or "Error".
String ErrorCaption(const InstallContext& context);

// The text a box button shows: Yes message 79, No 80, Cancel 49, Retry 100; empty for
// OK (the system's text stays) and for a message the package lacks.
String BoxButtonText(const InstallContext& context, int button);
// The image a box button gets: OK and Yes the check mark, No and Cancel the no-entry
// sign, Retry the circular arrows; 0 for none.
int BoxButtonImage(int button);

// Shows a box owned by `owner` (or the progress page, else the installer window);
// an empty caption becomes the application name. Returns the button pressed.
int MessageBoxLocal(const InstallContext& context, void* owner, const String& text,
                    const String& caption, unsigned type);

// An information box.
void ShowInformation(const InstallContext& context, const String& text, const String& caption);
// A Yes/No question with the question icon; true for Yes.
bool AskYesNo(const InstallContext& context, const String& text, const String& caption);
// An OK/Cancel question with the question icon; true for OK.
bool AskOkCancel(const InstallContext& context, const String& text, const String& caption);

// An error box with caption message 21; nothing for an empty text, and nothing in
// automatic mode unless the package asks for error boxes there (ProductFlags bit 35).
void ErrorBox(const InstallContext& context, const String& text);
// The same with a printf-style format and its arguments, formatted safely: a
// conversion without a fitting argument is shown as it stands.
void ErrorBoxFormat(const InstallContext& context, const String& format,
                    std::initializer_list<FormatArg> args);
// The error box, shown also in automatic mode; then the run ends with exit code 1.
[[noreturn]] void FatalErrorBox(const InstallContext& context, const String& text);
// Tells the user that the run was cancelled (not in automatic mode) and ends it with
// exit code 1.
[[noreturn]] void CancelRun(const InstallContext& context);
// Ends the run through the context's end_run, with the given code.
[[noreturn]] void EndRunFromUi(const InstallContext& context, int exit_code);

}  // namespace tess
