// The wizard pages' decisions and text handling, as pure functions: how a licence or readme text
// becomes UTF-16, what the start-menu page accepts, where the summary options go, which language is
// preselected, the password field's limit and the destination page's space figures.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/containers.h"
#include "core/string.h"

namespace tess {

// Control ids of the pages besides the buttons, the main text and the layout decorations.
inline constexpr int kIdLongText = 1005;
inline constexpr int kIdBrowse = 1013;
inline constexpr int kIdFolder = 1015;
inline constexpr int kIdLanguages = 1017;
inline constexpr int kIdPassword = 1019;
inline constexpr int kIdOpenDocument = 1023;
inline constexpr int kIdLaunchProgram = 1025;
inline constexpr int kIdViewLog = 1027;
inline constexpr int kIdOpenDocument2 = 1029;
inline constexpr int kIdRequiredSpace = 1036;
inline constexpr int kIdFreeSpace = 1037;
// Posted by the destination page to itself: recompute the space lines.
inline constexpr int kIdRecomputeSpace = 1038;
// The scope page's two choices.
inline constexpr int kIdScopeCurrentUser = 1040;
inline constexpr int kIdScopeAllUsers = 1041;

// A licence or readme text as the page shows it. `wide` texts are UTF-16 (the units);
// any other text is 8-bit in the language's code page and is shown as it is.
struct PageText {
  bool wide = false;
  std::u16string units;
};
// Reads `length` bytes (the text need not end with a 0): a UTF-16 byte-order mark
// (FF FE little-endian, FE FF big-endian, which is byte-swapped) makes the rest UTF-16,
// a trailing odd byte dropped; the UTF-8 mark EF BB BF makes the rest UTF-8 (a text
// that does not convert is shown as 8-bit text).
PageText DecodePageText(const char* bytes, int32_t length);

// The start-menu folder is acceptable: none of / " < > | * ? : ; , in it, no leading
// backslash and no two backslashes in a row (an empty text is acceptable).
bool IsValidStartMenuFolder(const String& folder);

// Where the summary page's option boxes go, in dialog units.
struct SummaryOptionPlace {
  int id = 0;
  bool offered = false;
  int x = 0, y = 0, width = 0, height = 0;
};
// `offered` in box order: launch the program (1025), open the document (1023), open the
// second document (1029), view the log (1027). Offered boxes are stacked 14 units apart,
// each 9 high, from their left edge to x = 275; in the plain layout (style 0) they are
// centred in the shorter page.
std::array<SummaryOptionPlace, 4> PlaceSummaryOptions(int32_t style,
                                                      const std::array<bool, 4>& offered);

// The language entry preselected for a user whose language's native name is
// `native_name`: the name before its first '(' (trimmed) as a prefix of an entry, letter
// case ignored; else "English" the same way; else the first entry.
int32_t PreselectLanguage(const Array<String>& names, const String& native_name);

// How many characters the password field takes: 64, or more when the package's
// password is longer, so every password the package holds can be typed.
int32_t PasswordFieldLimit(const String& password);

// The drive letter the destination text names (upper case), after one leading "|"
// marker; 0 when it names none.
char DestinationDriveLetter(const String& text);

// Bytes the installation needs: the uninstaller, every file rounded up to the cluster
// size (when it is at least 2; 4096 stands in for an unknown size) and the package's
// extra space.
int64_t RequiredSpace(int64_t uninstaller_size, const Vector<int32_t>& file_sizes,
                      int64_t cluster_size, int64_t extra_space);

}  // namespace tess
