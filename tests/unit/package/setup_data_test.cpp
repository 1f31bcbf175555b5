/*
 * Checks the binary package description by writing a SetupData to a byte stream and reading it
 * back. Tests fill a few fields, in some cases cut or patch the bytes, and compare the code the
 * read returns: 0 for success, another number for the check that failed. Reading does more than
 * copy fields: it settles default names and folders and calls hooks for the window, path variables
 * and file system redirection, which RecordingHooks records. A description without a language or
 * without a message is refused, so the tests fill in both wherever the read is to succeed.
 */
#include "package/setup_data.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/checksum.h"
#include "core/fatal.h"
#include "tests/unit/package/setup_data_test_support.h"

namespace tess {
namespace {

using testing::FullSetupData;
using testing::ReadBack;
using testing::RecordingHooks;

// Builds a list of n equal items, for placing a count right at a limit or one beyond it.
template <typename T>
Array<T> many(int n, const T& item) {
  Array<T> list;
  for (int i = 0; i < n; ++i) list.Add(item);
  return list;
}

TEST(SetupDataTest, EveryFieldSurvivesWriteAndRead) {
  const SetupData written = FullSetupData();
  SetupData read;
  ASSERT_EQ(ReadBack(WriteSetupData(written), read), 0);
  // A field that the writer or the reader leaves out shows here only if the sample gives it a
  // value other than that of a fresh SetupData.
  EXPECT_EQ(read, written);
}

// The optional fields take exactly the bytes the layout gives them, so writer and
// reader cannot agree on a wrong layout.
TEST(SetupDataTest, OptionalFieldsTakeTheirPlaceOnlyWhenPresent) {
  struct Case {
    const char* what;
    std::function<void(SetupData&)> add;
    int32_t extra_bytes;
  };
  const Case cases[] = {
      {"bitmap of 3 bytes adds them and BitmapTPI",
       [](SetupData& d) { d.BackgroundBitmap = "abc"; }, 3 + 4},
      {"CopyrightPos adds colour, size and two texts", [](SetupData& d) { d.CopyrightPos = 1; },
       4 + 8 + 1 + 1},
      {"master product flag adds two texts",
       [](SetupData& d) { d.ProductFlags |= kFlagMasterProduct; }, 2},
      {"uninstall support adds the uninstaller icon blob",
       [](SetupData& d) { d.ProductFlags |= kFlagUninstallSupport; }, 4},
  };
  SetupData base;
  base.Languages.names = {"English"};
  base.Languages.messages = {{"x"}};
  const int32_t base_size = WriteSetupData(base).length();
  for (const Case& c : cases) {
    SetupData d = base;
    c.add(d);
    const String bytes = WriteSetupData(d);
    EXPECT_EQ(bytes.length() - base_size, c.extra_bytes) << c.what;
    // The reader has to expect the same optional fields, or it would be out of step with the
    // stream and miss the end marker.
    SetupData read;
    EXPECT_EQ(ReadBack(bytes, read), 0) << c.what;
  }
}

TEST(SetupDataTest, MinimalStreamHasTheDocumentedSize) {
  // Fixed widths of every field with all texts empty, no optional fields, empty lists,
  // one language with one empty message.
  SetupData d;
  d.Languages.names = {""};
  d.Languages.messages = {{""}};
  const int32_t text = 1, i32 = 4;
  // The rows follow the order of the stream, so a field added to the layout needs its width added
  // to the matching row. An empty list is just its count or its end text.
  const int32_t fixed = 8 + 4 + 1 + 2 * text + 8 + i32     // flags, run mode, title fields
                        + 2 + 1 + 24 + 3 * text + 1        // pacing .. Bitness
                        + 1 + 6 * text + 4 * i32           // shared base .. readme count
                        + 5 * text + 1 + 4 + 1 + 1 + text  // uninstall names .. TitleFont
                        + 4 + 4 + i32 + 1 + text + i32     // colours .. desktop icon
                        + 7 * text + 20 + 4 + 1 + 1        // batches .. AdminRequirement
                        + 12 * text + 9 * i32              // launch texts .. page styles
                        + int32_t{sizeof(kFileDeletionListEnd)} + i32 + i32 + 2 * text + i32 +
                        int32_t{sizeof(kAutoCloseListEnd)}  // the lists
                        + 1 + i32 + text + text + 4;        // languages, end marker
  EXPECT_EQ(WriteSetupData(d).length(), fixed);
}

// A description cut anywhere before its end marker is a corrupt package with code 32:
// no phantom records from the padding, no length trusted beyond the bytes left.
TEST(SetupDataTest, EveryTruncationGivesCode32) {
  const String bytes = WriteSetupData(FullSetupData());
  // Starts with no bytes at all and ends one byte short of the complete stream, which alone would
  // be valid.
  for (int32_t cut = 0; cut < bytes.length(); ++cut) {
    // A fresh object for each cut, so that no value from a longer or shorter read can hide a
    // failure.
    SetupData read;
    ASSERT_EQ(ReadBack(bytes.Left(cut), read), kCorruptEndMarker) << "cut at " << cut;
  }
}

TEST(SetupDataTest, RangeChecksGiveTheirCodes) {
  struct Case {
    const char* what;
    std::function<void(SetupData&)> change;
    int code;
  };
  // Where the last good value stands next to the first bad one, a limit that is off by one shows.
  // File deletions may number 1,001, one more than associations or programs to close, so the
  // limits are not interchangeable.
  const Case cases[] = {
      {"PacingTime 9999", [](SetupData& d) { d.PacingTime = 9999; }, 0},
      {"PacingTime 10000", [](SetupData& d) { d.PacingTime = 10000; }, 19},
      {"BitmapSize 100", [](SetupData& d) { d.BitmapSize = 100; }, 0},
      {"BitmapSize 101", [](SetupData& d) { d.BitmapSize = 101; }, 39},
      {"BitmapSize -1", [](SetupData& d) { d.BitmapSize = -1; }, 39},
      {"20 licence texts", [](SetupData& d) { d.LicenseTexts = many(20, String("l")); }, 0},
      {"21 licence texts", [](SetupData& d) { d.LicenseTexts = many(21, String("l")); }, 24},
      {"21 readme texts", [](SetupData& d) { d.ReadmeTexts = many(21, String("r")); }, 26},
      {"1,001 deletions", [](SetupData& d) { d.FileDeletions = many(1001, FileDeletion{}); }, 0},
      {"1,002 deletions", [](SetupData& d) { d.FileDeletions = many(1002, FileDeletion{}); }, 38},
      {"1,000 associations",
       [](SetupData& d) { d.FileAssociations = many(1000, FileAssociation{}); }, 0},
      {"1,001 associations",
       [](SetupData& d) { d.FileAssociations = many(1001, FileAssociation{}); }, 36},
      {"1,001 shortcuts", [](SetupData& d) { d.Shortcuts = many(1001, ShortcutRecord{}); }, 48},
      {"1,001 uninstall values",
       [](SetupData& d) { d.UninstallValues = many(1001, UninstallData{}); }, 37},
      {"1,000 programs to close",
       [](SetupData& d) { d.AutoCloseEntries = many(1000, AutoCloseEntry{}); }, 0},
      {"1,001 programs to close",
       [](SetupData& d) { d.AutoCloseEntries = many(1001, AutoCloseEntry{}); }, 41},
      {"no languages",
       [](SetupData& d) {
         d.Languages.names.Clear();
         // One message with no texts keeps the message count valid, so the read fails for the
         // languages with 30 and not for the messages with 31.
         d.Languages.messages = {{}};
       },
       30},
      {"200 languages",
       [](SetupData& d) {
         d.Languages.names = many(200, String("L"));
         // A single message with 200 texts: each message carries one text per language, so its row
         // has to grow along with the names.
         d.Languages.messages = {many(200, String("m"))};
       },
       0},
      {"201 languages",
       [](SetupData& d) {
         d.Languages.names = many(201, String("L"));
         d.Languages.messages = {many(201, String("m"))};
       },
       30},
      {"no messages", [](SetupData& d) { d.Languages.messages.Clear(); }, 31},
      {"10,000 messages",
       [](SetupData& d) { d.Languages.messages = many(10000, Array<String>{"m"}); }, 0},
      {"10,001 messages",
       [](SetupData& d) { d.Languages.messages = many(10001, Array<String>{"m"}); }, 31},
  };
  for (const Case& c : cases) {
    SetupData d;
    d.Languages.names = {"English"};
    d.Languages.messages = {{"m"}};
    // Runs after the language defaults are set, so that a case can replace or clear them.
    c.change(d);
    SetupData read;
    EXPECT_EQ(ReadBack(WriteSetupData(d), read), c.code) << c.what;
  }
}

// Overwrites the i32 in front of the first occurrence of marker.
void PatchLengthBefore(String& bytes, const char* marker, uint32_t value) {
  // The marker must not occur earlier in the stream, as only the first match is patched.
  const int32_t at = bytes.Find(marker);
  // Makes sure that the marker was found and that four bytes lie in front of it. An ASSERT in a
  // helper leaves only the helper; the calling test runs on.
  ASSERT_GE(at, 4);
  bytes.WriteU32(at - 4, value);
}

TEST(SetupDataTest, LengthsBeyondTheDescriptionAreCorruptNotAllocations) {
  struct Case {
    const char* what;
    const char* marker;
    uint32_t length;
  };
  // 0x7FFFFFF0 is so near the largest int32_t that adding an offset of 16 or more would overflow.
  // The length therefore has to be held against the bytes left, not added to the position first.
  const Case cases[] = {
      {"licence blob", "LICENCE-BYTES", 0x7FFFFFF0},
      {"bitmap", "BITMAP-BYTES", 0x7FFFFFF0},
      {"bitmap one past the end", "BITMAP-BYTES", 0},  // set below from the stream size
  };
  for (const Case& c : cases) {
    SetupData d;
    d.LicenseTexts = {"LICENCE-BYTES"};
    d.BackgroundBitmap = "BITMAP-BYTES";
    d.Languages.names = {"English"};
    d.Languages.messages = {{"m"}};
    String bytes = WriteSetupData(d);
    const int32_t at = bytes.Find(c.marker);
    // From the first byte of the blob, length() - at bytes reach exactly to the end of the stream;
    // one more is the smallest length that has to fail.
    uint32_t length = c.length ? c.length : static_cast<uint32_t>(bytes.length() - at + 1);
    PatchLengthBefore(bytes, c.marker, length);
    SetupData read;
    EXPECT_EQ(ReadBack(bytes, read), kCorruptEndMarker) << c.what;
  }
}

TEST(SetupDataTest, NegativeBlobLengthIsAnEmptyValue) {
  SetupData d;
  d.DesktopFolderIcon = "ICON";
  d.Languages.names = {"English"};
  d.Languages.messages = {{"m"}};
  String bytes = WriteSetupData(d);
  // "4 ICON" becomes "-1" with the icon bytes gone: nothing more is read for the value.
  const int32_t at = bytes.Find("ICON");
  // Leaves out the old length in front of the icon; the Mid call below skips the four icon bytes
  // as well.
  String patched = bytes.Left(at - 4);
  patched.Append("\xFF\xFF\xFF\xFF", 4);
  patched.Append(bytes.Mid(at + 4));
  SetupData read;
  // Success also shows that the fields after the icon were read from their right places, as the
  // end marker was still found.
  ASSERT_EQ(ReadBack(patched, read), 0);
  EXPECT_TRUE(read.DesktopFolderIcon.empty());
}

TEST(SetupDataTest, WindowComesBeforeTheChecksumTest) {
  const SetupData d = FullSetupData();
  struct Case {
    bool no_window_flag;
    bool right_checksum;
    int windows;
    int code;
  };
  // A wrong checksum gives 25 whether or not there is a window. In the second case the window has
  // already been made when the read fails, and in the third the flag suppresses it.
  const Case cases[] = {{false, true, 1, 0}, {false, false, 1, 25}, {true, false, 0, 25}};
  for (const Case& c : cases) {
    SetupData source = d;
    if (c.no_window_flag) source.ProductFlags |= kFlagNoInstallerWindow;
    const String stream = WriteSetupData(source);
    RecordingHooks hooks;
    SetupReadOptions options;
    // Taken from the stream of this case, since the window flag changes the bytes. Adding 1 makes
    // it certain not to match.
    options.description_checksum =
        PackageChecksum(stream.bytes(), stream.length()) + (c.right_checksum ? 0 : 1);
    SetupData read;
    EXPECT_EQ(ReadSetupData(stream.bytes(), stream.length(), options, hooks, read), c.code);
    EXPECT_EQ(hooks.windows_created, c.windows) << c.no_window_flag;
    if (c.windows) {
      // The title is already known and PacingTime not yet read, which fixes the moment of the
      // window between these two fields. The second check tells something only while the sample's
      // PacingTime is not 0.
      EXPECT_EQ(hooks.title_at_window, "Title");
      EXPECT_EQ(hooks.pacing_at_window, 0) << "window made after PacingTime was read";
    }
  }
}

TEST(SetupDataTest, DefaultsUseTheProductNameInEffect) {
  struct Case {
    const char* display_name;
    const char* publisher;
    const char* name_override;
    const char* product_name;
    const char* start_menu;
  };
  // An override replaces the name in all derived values but leaves DisplayName alone: Widget by
  // Acme with the override Gadget gives the product name Gadget and the start menu folder
  // Acme\Gadget. Without a publisher the folder is the bare name, with no separator in front.
  const Case cases[] = {
      {"Widget", "Acme", "", "Widget", "Acme\\Widget"},
      {"Widget", "", "", "Widget", "Widget"},
      {"Widget", "Acme", "Gadget", "Gadget", "Acme\\Gadget"},
      {"", "Acme", "Gadget", "Gadget", "Acme\\Gadget"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SetupData d;
    d.DisplayName = c.display_name;
    d.Publisher = c.publisher;
    d.Languages.names = {"English"};
    d.Languages.messages = {{"m"}};
    SetupData read;
    ASSERT_EQ(ReadBack(WriteSetupData(d), read, nullptr, c.name_override), 0);
    EXPECT_EQ(read.ProductName, c.product_name);
    EXPECT_EQ(read.DisplayName, c.display_name);
    EXPECT_EQ(read.ProductDescription, c.product_name);
    EXPECT_EQ(read.ProductKeyName, c.product_name);
    EXPECT_EQ(read.ProductStartMenu, c.start_menu);
    // *c.publisher is the first character, so it is false for an empty text; the shared path then
    // falls back to the product name.
    EXPECT_EQ(read.SharedPath, *c.publisher ? c.publisher : c.product_name);
    EXPECT_EQ(read.DefaultInstallDir, String("C:\\Program Files (x86)\\") + c.product_name)
        << c.display_name << "/" << c.name_override;
  }
}

TEST(SetupDataTest, DefaultInstallDirIsSettledAtItsField) {
  struct Case {
    const char* given;
    uint8_t bitness;
    const char* expected;
    // The defaults here let a row leave out its last members, so only the rows about scope name
    // them.
    uint32_t flags2 = 0;
    const char* user_programs = "C:\\users\\u\\AppData\\Local\\Programs";
  };
  // An empty text gives the programs folder plus the product name, and a relative one is put below
  // that folder. Bitness 1 selects Program Files, 0 and 2 the x86 folder: "Acme\%ProductName%
  // %Version%" with 2 ends as Acme\Widget 1.0 below the latter. Drive paths, <MASTER> and registry
  // paths stay as they are. The registry roots are matched with their letter case, so "hklm"
  // counts as a relative folder.
  const Case cases[] = {
      {"", 0, "C:\\Program Files (x86)\\Widget"},
      // Per user (and a package that asks, until the user chooses): the user's programs
      // folder, for every bitness; the machine's when the system names no such folder.
      {"", 1, "C:\\users\\u\\AppData\\Local\\Programs\\Widget", kFlag2PerUser},
      {"Acme\\%ProductName%", 2, "C:\\users\\u\\AppData\\Local\\Programs\\Acme\\Widget",
       kFlag2AskScope},
      {"D:\\Tools", 0, "D:\\Tools", kFlag2PerUser},
      {"", 0, "C:\\Program Files (x86)\\Widget", kFlag2PerUser, ""},
      {"", 1, "C:\\Program Files\\Widget"},
      {"Acme\\%ProductName% %Version%", 2, "C:\\Program Files (x86)\\Acme\\Widget 1.0"},
      {"<OS>\\Widget", 0, "C:\\Windows\\Widget"},
      {"D:\\Tools", 0, "D:\\Tools"},
      {"<MASTER>", 0, "<MASTER>"},
      {"HKLM\\Software\\Acme\\Dir", 0, "HKLM\\Software\\Acme\\Dir"},
      {"HKCU\\Software\\Acme\\Dir", 0, "HKCU\\Software\\Acme\\Dir"},
      {"hklm\\Software\\Acme\\Dir", 0, "C:\\Program Files (x86)\\hklm\\Software\\Acme\\Dir"},
  };
  for (const Case& c : cases) {
    SetupData d;
    d.DisplayName = "Widget";
    d.DisplayVersion = "1.0";
    d.Bitness = c.bitness;
    d.DefaultInstallDir = c.given;
    d.ProductFlags2 = c.flags2;
    d.Languages.names = {"English"};
    d.Languages.messages = {{"m"}};
    RecordingHooks hooks;
    // Has to be set before the read, which asks for the folder while it settles the directory.
    hooks.user_programs = c.user_programs;
    SetupData read;
    ASSERT_EQ(ReadBack(WriteSetupData(d), read, &hooks), 0);
    EXPECT_EQ(read.DefaultInstallDir, c.expected) << c.given;
    // kFlag2AskScope alone also reads as per user, so any flag in this table makes it true.
    EXPECT_EQ(read.PerUser, c.flags2 != 0) << c.given;
    // Path variables are expanded only in a text that is given.
    EXPECT_EQ(hooks.expanded.size(), *c.given ? 1u : 0u) << c.given;
  }
}

TEST(SetupDataTest, SharedPathMovesBelowTheSharedFolderWithUninstallSupport) {
  struct Case {
    bool uninstall_support;
    uint8_t base;
    uint8_t bitness;
    const char* expected;
    uint32_t flags2 = 0;
  };
  // Without uninstall support the path stays the publisher's bare name. With it, base 1 means
  // ProgramData and base 0 the Common Files folder that fits the bitness. Per user goes before
  // both: base 1 then leads to the user's own Common folder instead of ProgramData.
  const Case cases[] = {
      {false, 1, 0, "Acme"},
      {true, 1, 0, "C:\\ProgramData\\Acme"},
      {true, 1, 1, "C:\\users\\u\\AppData\\Local\\Programs\\Common\\Acme", kFlag2PerUser},
      {true, 0, 0, "C:\\Program Files (x86)\\Common Files\\Acme"},
      {true, 0, 1, "C:\\Program Files\\Common Files\\Acme"},
  };
  for (const Case& c : cases) {
    SetupData d;
    d.Publisher = "Acme";
    if (c.uninstall_support) d.ProductFlags |= kFlagUninstallSupport;
    d.SharedFolderBase = c.base;
    d.Bitness = c.bitness;
    d.ProductFlags2 = c.flags2;
    d.Languages.names = {"English"};
    d.Languages.messages = {{"m"}};
    SetupData read;
    ASSERT_EQ(ReadBack(WriteSetupData(d), read), 0);
    EXPECT_EQ(read.SharedPath, c.expected);
  }
}

TEST(SetupDataTest, ActionsWhileReading) {
  struct Case {
    uint8_t bitness;
    bool redirection_succeeds;
    bool server_2003;
    int redirection_calls;
    bool failed;
    bool button_images;
  };
  // Redirection is requested for bitness 1 only, so in the other rows it cannot fail. A refused
  // request is noted in FsRedirectionFailed and the read still returns 0. The button images flag
  // is kept only when the hooks report Server 2003 or later.
  const Case cases[] = {
      {1, true, true, 1, false, true},
      {1, false, false, 1, true, false},
      {2, true, true, 0, false, true},
      {0, true, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SetupData d;
    d.Bitness = c.bitness;
    // The extra 1 sets flag 0, which is checked below: clearing the button images flag must leave
    // the others alone.
    d.ProductFlags2 = kFlag2ButtonImages | 1;
    // Equal colours at top and bottom are what makes MonoColor true.
    d.TopColor = d.BottomColor = 0x123456;
    d.HeaderTitle = "<product> on <os>";
    d.DisplayName = "Widget";
    d.Languages.names = {"English"};
    d.Languages.messages = {{"m"}};
    RecordingHooks hooks;
    hooks.redirection_succeeds = c.redirection_succeeds;
    hooks.server_2003_or_later = c.server_2003;
    SetupData read;
    ASSERT_EQ(ReadBack(WriteSetupData(d), read, &hooks), 0);
    EXPECT_EQ(hooks.redirection_calls, c.redirection_calls);
    EXPECT_EQ(read.FsRedirectionFailed, c.failed);
    EXPECT_EQ(read.Flag2(10), c.button_images);
    EXPECT_TRUE(read.Flag2(0));
    EXPECT_TRUE(read.MonoColor);
    // <os> stands for the Windows folder, not for the name of the system.
    EXPECT_EQ(read.HeaderTitle, "Widget on C:\\Windows");
  }
}

TEST(SetupDataTest, LanguageTableIsReadWithItsRules) {
  struct Case {
    Array<String> names;
    int32_t current;
  };
  // Only the exact spelling "English" counts, and the first one if there are two; otherwise the
  // table starts at 0.
  const Case cases[] = {
      {{"English"}, 0},
      {{"Deutsch", "English"}, 1},
      {{"Deutsch", "Français"}, 0},
      {{"english", "ENGLISH"}, 0},
      {{"Deutsch", "English", "English"}, 1},
  };
  for (const Case& c : cases) {
    SetupData d;
    d.Languages.names = c.names;
    Array<String> texts;
    // One text for each name, holding all four spellings of a line break: LF, CR, LF CR and CR LF.
    for (int32_t i = 0; i < c.names.Count(); ++i) texts.Add("a\nb\rc\n\rd\r\ne");
    d.Languages.messages = {texts};
    SetupData read;
    ASSERT_EQ(ReadBack(WriteSetupData(d), read), 0);
    EXPECT_EQ(read.Languages.current_language(), c.current);
    for (int32_t i = 0; i < c.names.Count(); ++i) {
      // StoredMessage is asked for every language, because the breaks are normalized in all texts
      // during the read and not just in those of the current language.
      EXPECT_EQ(read.Languages.StoredMessage(0, i), "a\r\nb\r\nc\r\nd\r\ne");
    }
  }
}

TEST(SetupDataTest, BrokenEndMarkerReportsWithThePackagesMessage13) {
  SetupData d;
  d.Languages.names = {"English"};
  d.Languages.messages = many(14, Array<String>{"m"});
  d.Languages.messages[13] = {"Package says: broken (%d)"};
  String bytes = WriteSetupData(d);
  // Any value other than the marker will do; the rest of the stream stays valid.
  bytes.WriteU32(bytes.length() - 4, 0x12345678);
  SetupData read;
  ASSERT_EQ(ReadBack(bytes, read), kCorruptEndMarker);
  // The language table comes before the marker, so it is usable although the read failed. Lookup
  // leaves the %d in place: the code is filled in only when the error is reported.
  EXPECT_EQ(read.Languages.LookupMessage(13), "Package says: broken (%d)");
}

}  // namespace
}  // namespace tess
