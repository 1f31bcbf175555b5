// Message boxes of the engine.
#pragma once

#include "core/string.h"

namespace tess {

struct InstallContext;

// System button codes returned by MessageBoxLocal.
constexpr int kBoxOk = 1;
constexpr int kBoxCancel = 2;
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

// Shows a box owned by `owner` (or the progress page, else the installer window);
// an empty caption becomes "Tessellon Setup". Returns the button pressed.
int MessageBoxLocal(const InstallContext& context, void* owner, const String& text,
                    const String& caption, unsigned type);

// An error box with caption message 21; nothing for an empty text, and nothing in
// automatic mode unless the package asks for error boxes there (ProductFlags bit 35).
void ErrorBox(const InstallContext& context, const String& text);

// A Yes/No question with the question icon; true for Yes.
bool AskYesNo(const InstallContext& context, const String& text, const String& caption);

}  // namespace tess
