/*
 * Checks the uninstall data file from both sides: the text composed from a record and what the
 * reader makes of such text. The CSV helpers come first, because the sections with several fields
 * to a line rest on them. One full record then serves for an exact layout comparison, for a round
 * trip and as the base to which created folders and keys are added. The closing tests feed the
 * reader handwritten text with odd line ends, bad numbers and short lines, to fix what it ignores.
 */
#include "install/uninstall_data_file.h"

#include <gtest/gtest.h>

#include "install/conditional_deletions.h"
#include "install/uninstall_data_file_reader.h"
#include "install_test_support.h"
#include "package/csv_record.h"

namespace tess {
namespace {

// --- CSV lines

TEST(UninstallCsvTest, FieldQuoting) {
  struct Case {
    const char* field;
    const char* written;
  };
  // Quotes are needed for a blank at either end, a tab, a quote, a comma, a semicolon, a bar or a
  // leading apostrophe; a blank in the middle needs none. A lone quote becomes four: the outer
  // pair around the doubled one.
  const Case cases[] = {
      {"plain", "plain"},         {"", ""},
      {" lead", "\" lead\""},     {"trail ", "\"trail \""},
      {"a\"b", "\"a\"\"b\""},     {"a,b", "\"a,b\""},
      {"a;b", "\"a;b\""},         {"a|b", "\"a|b\""},
      {"a\tb", "\"a\tb\""},       {"'quoted", "\"'quoted\""},
      {"mid space", "mid space"}, {"\"", "\"\"\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteCsvField(c.field), c.written) << c.field;
    // Whatever is written reads back as the same single field.
    const Array<String> back = ReadCsvRecord(QuoteCsvField(c.field));
    // One field must come back as one, which would fail if a separator inside it had been left
    // unquoted.
    ASSERT_EQ(back.Count(), 1) << c.field;
    EXPECT_EQ(back[0], c.field);
  }
}

TEST(UninstallCsvTest, LinesAndTheOneEmptyFieldRecord) {
  // A record of one empty field is written as a quoted pair, since otherwise it would be a blank
  // line. Two empty fields need no quotes, as the comma already shows them.
  EXPECT_EQ(ComposeCsvLine({""}), "\"\"\r\n");
  EXPECT_EQ(ComposeCsvLine({"", ""}), ",\r\n");
  EXPECT_EQ(ComposeCsvLine({"a", " b", "c,d", "2"}), "a,\" b\",\"c,d\",2\r\n");
}

TEST(UninstallCsvTest, ReadingRules) {
  struct Case {
    const char* line;
    std::vector<const char*> fields;
  };
  // Blanks outside quotes are dropped, also between a closing quote and the next comma. In the
  // last row the quote never closes, so it stays in the text and the comma after it does not
  // separate.
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,", {"a", ""}},  // a separator at the end yields an empty field
      {"", {""}},
      {"\"\"", {""}},
      {"  a ,  b", {"a", "b"}},                       // blanks around fields go
      {"\"x,y\",z", {"x,y", "z"}},                    // the quoted comma stays in the field
      {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},  // doubled quotes become one
      {"\"a\" ,b", {"a", "b"}},
      {"\"open,b", {"\"open,b"}},  // an unclosed quote runs to the end of the line
  };
  for (const Case& c : cases) {
    const Array<String> fields = ReadCsvRecord(c.line);
    ASSERT_EQ(fields.Count(), static_cast<int32_t>(c.fields.size())) << c.line;
    for (int32_t i = 0; i < fields.Count(); ++i) EXPECT_EQ(fields[i], c.fields[i]) << c.line;
  }
  // The semicolon sits inside quotes, so the path is not cut there and the number remains the
  // second field.
  const Array<String> msi = ReadCsvRecord("\"C:\\p;q\\x.msi\",3");
  ASSERT_EQ(msi.Count(), 2);
  EXPECT_EQ(msi[0], "C:\\p;q\\x.msi");
}

// --- The file

String MessageFor(int32_t number) { return String::Format("Text %d", number); }

// Fills the record so that each of its optional sections appears except those for created folders
// and keys, which tests add themselves. Changing a value means changing the expected layout and
// the round trip too.
UninstallRecord FullRecord() {
  UninstallRecord record;
  // The kind decides the mark in the list: a folder is written with a leading "~", a file without.
  record.uninstall_list.RecordUninstallPath("C:\\App", UninstallPathKind::kFolder);
  record.uninstall_list.RecordUninstallPath("C:\\App\\a.exe", UninstallPathKind::kFile);
  record.header_title = "My Product";
  // The file's line has four columns, so the fourth value is written, 2 for this entry and 0 for
  // the next. The fifth has no column of its own.
  record.auto_close.Add({"*Notepad", "", "Notepad, the editor", 2, 2});
  // The inner quotes and the leading blank force quoting, so this entry shows that the section
  // really goes through the CSV rules.
  record.auto_close.Add({"Cls", "Title \"x\"", " lead", 0, 2});
  record.association_lines.Add(FormatAssociationLine(".abc", "Abc.File", "open"));
  record.firewall_lines.Add("C:\\App\\a.exe;App;3;0\r\n");  // comes with its own line end
  record.inf_lines.Add("C:\\Windows\\INF\\oem3.inf");
  // Already a finished CSV line: it is written as it stands and must not be quoted again.
  record.msi_lines.Add("\"C:\\App\\x.msi\",2");
  record.registry_lines.Add(
      "\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control "
      "Panel\\Cpls\\app");
  // One text with its own line ends, not a list of lines, so it goes into its section unchanged.
  record.registry_items = "\\HKLM\\Software\\App\\\r\n\\HKLM\\Software\\App\\v=1\r\n";
  record.deletions.Add({"%InstallDir%\\*.old", 0, "", kDeletionAtInstall});  // not saved
  // The condition is written as a signed byte: 0x88 is 136, and 136 - 256 gives -120. The flag for
  // uninstall time appears as 8 in the last column.
  record.deletions.Add({"C:\\App\\x.tmp", 0x88, "6/1/2005", kDeletionAtUninstall});
  return record;
}

TEST(UninstallDatTest, LayoutOfAFullRecord) {
  const String text = ComposeUninstallDat(FullRecord(), MessageFor);
  String expected =
      "~C:\\App\r\n"
      "C:\\App\\a.exe\r\n"
      "\r\n\r\n[Strings]\r\n";
  // Each message takes a line with "~" and its number, then its text. The numbers come from the
  // shared list, so the order must match it.
  for (int32_t number : kUninstallMessageNumbers) {
    expected.AppendFormat("~%d\r\nText %d\r\n", number, number);
  }
  // The product title follows the messages under number 999. Each section header has two line ends
  // in front of it, which show up as blank lines when the text is read.
  expected.Append(
      "~999\r\nMy Product\r\n"
      "\r\n\r\n[AutoClose]\r\n"
      "*Notepad,,\"Notepad, the editor\",2\r\n"
      "Cls,\"Title \"\"x\"\"\",\" lead\",0\r\n"
      "\r\n\r\n[Associations]\r\n.abc~!~Abc.File~!~open\r\n"
      "\r\n\r\n[Firewall]\r\nC:\\App\\a.exe;App;3;0\r\n"
      "\r\n\r\n[INF]\r\nC:\\Windows\\INF\\oem3.inf\r\n"
      "\r\n\r\n[MSI]\r\n\"C:\\App\\x.msi\",2\r\n"
      "\r\n\r\n[Registry]\r\n"
      "\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Control Panel\\Cpls\\app\r\n"
      "\r\n\r\n[Registry2]\r\n\\HKLM\\Software\\App\\\r\n\\HKLM\\Software\\App\\v=1\r\n"
      "\r\n\r\n[ConditionalDelete]\r\n"
      "C:\\App\\x.tmp,-120,6/1/2005,8\r\n");
  EXPECT_EQ(text, expected);
}

TEST(UninstallDatTest, EmptyRecordHasOnlyTheStrings) {
  UninstallRecord record;
  // A deletion without the uninstall flag is not saved, even with another flag set, and so does
  // not bring its section into the file.
  record.deletions.Add({"C:\\x", 0, "", kDeletionAtInstall | kDeletionRebootFallback});
  const String text = ComposeUninstallDat(record, [](int32_t) { return String(); });
  // An empty message keeps its number and leaves a blank line, so no number is lost.
  EXPECT_TRUE(text.StartsWith("\r\n\r\n[Strings]\r\n~10\r\n\r\n~15\r\n\r\n"));
  EXPECT_TRUE(text.EndsWith("~101\r\n\r\n~999\r\n\r\n"));
  for (const char* header : {"[AutoClose]", "[Associations]", "[Firewall]", "[INF]", "[MSI]",
                             "[Registry]", "[Registry2]", "[ConditionalDelete]"}) {
    EXPECT_FALSE(text.Contains(header)) << header;
  }
}

TEST(UninstallDatTest, RoundTripThroughTheReader) {
  const UninstallRecord record = FullRecord();
  const UninstallDatContents back = ReadUninstallDat(ComposeUninstallDat(record, MessageFor));

  ASSERT_GE(back.body_lines.Count(), 2);
  EXPECT_EQ(back.body_lines[0], "~C:\\App");
  EXPECT_EQ(back.body_lines[1], "C:\\App\\a.exe");
  // The blank lines ahead of the [Strings] header count as body lines, so code that walks the body
  // has to pass over empty entries.
  for (int32_t i = 2; i < back.body_lines.Count(); ++i) EXPECT_TRUE(back.body_lines[i].empty());

  // The title under 999 is kept apart and does not count among the messages.
  ASSERT_EQ(back.messages.Count(), 25);
  for (int32_t i = 0; i < 25; ++i) {
    EXPECT_EQ(back.messages[i].number, kUninstallMessageNumbers[i]);
    EXPECT_EQ(back.messages[i].text, MessageFor(kUninstallMessageNumbers[i]));
  }
  EXPECT_EQ(back.header_title, "My Product");

  ASSERT_EQ(back.auto_close.Count(), 2);
  EXPECT_EQ(back.auto_close[0].class_pattern, "*Notepad");
  EXPECT_EQ(back.auto_close[0].program_name, "Notepad, the editor");
  EXPECT_EQ(back.auto_close[0].action, 2);
  EXPECT_EQ(back.auto_close[0].phase, kAutoClosePhaseAfterQuestion);
  EXPECT_EQ(back.auto_close[1].title_pattern, "Title \"x\"");
  EXPECT_EQ(back.auto_close[1].program_name, " lead");
  EXPECT_EQ(back.auto_close[1].phase, kAutoClosePhaseBeforeQuestion);

  ASSERT_EQ(back.associations.Count(), 1);
  EXPECT_EQ(back.associations[0].extension, ".abc");
  EXPECT_EQ(back.associations[0].type_name, "Abc.File");
  EXPECT_EQ(back.associations[0].verb, "open");
  // The line end this entry brought along is not doubled in the file, so no empty entry follows
  // it.
  EXPECT_EQ(back.firewall_lines, Array<String>({"C:\\App\\a.exe;App;3;0"}));
  EXPECT_EQ(back.inf_lines, record.inf_lines);
  EXPECT_EQ(back.msi_lines, record.msi_lines);
  EXPECT_EQ(back.registry_lines, record.registry_lines);
  EXPECT_EQ(back.registry_items, record.registry_items);

  ASSERT_EQ(back.deletions.Count(), 1);
  EXPECT_EQ(back.deletions[0].pattern, "C:\\App\\x.tmp");
  // The signed -120 in the file becomes the unsigned 0x88 again.
  EXPECT_EQ(back.deletions[0].condition, 0x88);
  EXPECT_EQ(back.deletions[0].value, "6/1/2005");
  EXPECT_EQ(back.deletions[0].flags, kDeletionAtUninstall);
}

TEST(UninstallDatTest, MultiLineDeletionBecomesOneRecordPerLine) {
  UninstallRecord record;
  // The pattern mixes both kinds of line end, holds an empty line and has a line with leading
  // blanks. The empty line yields no record and the blanks are trimmed, which leaves three.
  // Semicolons do not split a pattern, and the comma and quotes in the middle one have to survive
  // the CSV quoting.
  record.deletions.Add({"C:\\App\\*.tmp;*.bak /s\r\n\r\n  C:\\App\\old, \"legacy\".dll\nlast.txt",
                        kDeleteIfSizeAtLeast, "100", kDeletionAtUninstall | kDeletionAtInstall});
  const String text = ComposeUninstallDat(record, MessageFor);
  const UninstallDatContents back = ReadUninstallDat(text);
  ASSERT_EQ(back.deletions.Count(), 3) << text.c_str();
  const char* lines[] = {"C:\\App\\*.tmp;*.bak /s", "C:\\App\\old, \"legacy\".dll", "last.txt"};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.deletions[i].pattern, lines[i]);
    // Each line of the pattern gets the same condition, value and flags as the entry it came from.
    EXPECT_EQ(back.deletions[i].condition, kDeleteIfSizeAtLeast);
    EXPECT_EQ(back.deletions[i].value, "100");
    EXPECT_EQ(back.deletions[i].flags, kDeletionAtUninstall | kDeletionAtInstall);
  }
}

TEST(UninstallDatTest, CreatedFoldersAndKeysFollowTheStrings) {
  UninstallRecord record = FullRecord();
  record.created_folders.Add("C:\\Program Files\\Vendor");
  // The deeper key is added first, and the file keeps that order, as the comparisons below
  // require.
  record.created_keys.Add("\\HKCU\\Software\\Vendor\\App");
  record.created_keys.Add("\\HKCU\\Software\\Vendor");
  const String text = ComposeUninstallDat(record, MessageFor);
  // The "~0" line ends the title's text. Number 0 is one whose text the reader throws away, so a
  // reader that does not recognize the two headers puts their lines there instead of adding them
  // to the title.
  EXPECT_TRUE(text.Contains(
      "~999\r\nMy Product\r\n~0\r\n"
      "\r\n\r\n[CreatedFolders]\r\nC:\\Program Files\\Vendor\r\n"
      "\r\n\r\n[CreatedKeys]\r\n\\HKCU\\Software\\Vendor\\App\r\n\\HKCU\\Software\\Vendor\r\n"
      "\r\n\r\n[AutoClose]\r\n"))
      << text.c_str();

  const UninstallDatContents back = ReadUninstallDat(text);
  EXPECT_EQ(back.created_folders, record.created_folders);
  EXPECT_EQ(back.created_keys, record.created_keys);
  EXPECT_EQ(back.header_title, "My Product");
  EXPECT_EQ(back.messages.Count(), 25);
  // A record without them has neither the headers nor the line before them.
  const String plain = ComposeUninstallDat(FullRecord(), MessageFor);
  EXPECT_FALSE(plain.Contains("~0\r\n"));
  EXPECT_FALSE(plain.Contains("[Created"));
}

// A reader that does not know the two headers (an uninstaller of an earlier version,
// here the reader with the headers renamed to unknown ones) reads everything else of the
// record as before and takes none of their lines for a file, a folder or a registry
// item.
TEST(UninstallDatTest, EarlierReadersSkipTheCreatedSections) {
  UninstallRecord record = FullRecord();
  record.created_folders.Add("C:\\Program Files\\Vendor");
  record.created_keys.Add("\\HKLM\\Software\\Vendor");
  String text = ComposeUninstallDat(record, MessageFor);
  // Once renamed, the headers are plain lines of the [Strings] section, and the paths below them
  // fall to number 0 and disappear.
  text.ReplaceAll(kSectionCreatedFolders, "[UnknownA]");
  text.ReplaceAll(kSectionCreatedKeys, "[UnknownB]");

  const UninstallDatContents earlier = ReadUninstallDat(text);
  const UninstallDatContents plain =
      ReadUninstallDat(ComposeUninstallDat(FullRecord(), MessageFor));
  EXPECT_EQ(earlier.body_lines, plain.body_lines);
  EXPECT_EQ(earlier.messages, plain.messages);
  // This comparison would fail first without the "~0" line: the unknown headers and their paths
  // would then be part of the title.
  EXPECT_EQ(earlier.header_title, plain.header_title);
  EXPECT_EQ(earlier.auto_close.Count(), plain.auto_close.Count());
  EXPECT_EQ(earlier.associations.Count(), plain.associations.Count());
  EXPECT_EQ(earlier.firewall_lines, plain.firewall_lines);
  EXPECT_EQ(earlier.inf_lines, plain.inf_lines);
  EXPECT_EQ(earlier.msi_lines, plain.msi_lines);
  EXPECT_EQ(earlier.registry_lines, plain.registry_lines);
  EXPECT_EQ(earlier.registry_items, plain.registry_items);
  EXPECT_EQ(earlier.deletions.Count(), plain.deletions.Count());
  EXPECT_TRUE(earlier.created_folders.empty());
  EXPECT_TRUE(earlier.created_keys.empty());
}

#if TESS_HAVE_SCRATCH_DRIVE
TEST(UninstallDatTest, WriteReplacesTheFile) {
  testing::ScratchDrive drive;
  drive.MakeFolder("C:\\App\\Data");
  // Longer than the new content, so leftover bytes would show in the comparison if the file were
  // overwritten without being cut.
  drive.Write("C:\\App\\Data\\Uninstall.DAT", std::string(5000, 'x'));
  const UninstallRecord record = FullRecord();
  ASSERT_TRUE(WriteUninstallDat(drive.fs(), "C:\\App\\Data", record, MessageFor));
  EXPECT_EQ(drive.Read("C:\\App\\Data\\Uninstall.DAT"),
            ComposeUninstallDat(record, MessageFor).str());
  // The writer does not make the folder; it reports the failure by returning false.
  EXPECT_FALSE(WriteUninstallDat(drive.fs(), "C:\\Missing\\Folder", record, MessageFor));
}
#endif

// --- Reading rules beyond what the writer produces

TEST(UninstallDatReaderTest, StringsBlocks) {
  const String text =
      "[Strings]\r\n"
      "~999\r\nline one\r\n  line two  \r\nline three\r\n\r\n"
      "~0\r\nzero text\r\n"
      "~1001\r\ntoo high\r\nstill skipped\r\n"
      "~ 12\r\ntwelve\n"
      "~1000\r\n"
      "[INF]\r\n"
      "~7\r\n";
  const UninstallDatContents back = ReadUninstallDat(text);
  // Inner line ends and blanks of a text are kept, while the empty line at its end is dropped.
  EXPECT_EQ(back.header_title, "line one\r\n  line two  \r\nline three");
  // Numbers 0 and 1001 are outside the accepted range, and all their text lines go with them. The
  // highest number taken is 1000; it is followed directly by a header and so has an empty text.
  // The blank in "~ 12" does not disturb the number.
  ASSERT_EQ(back.messages.Count(), 2);
  EXPECT_EQ(back.messages[0], (UninstallMessage{12, "twelve"}));
  EXPECT_EQ(back.messages[1], (UninstallMessage{1000, ""}));
  // A "~" line outside [Strings] is an ordinary line of its section.
  EXPECT_EQ(back.inf_lines, Array<String>({"~7"}));
}

TEST(UninstallDatReaderTest, SectionsAndIgnoredLines) {
  const String text =
      "C:\\a.txt\n"
      "  ~C:\\dir  \r"
      "\r\n"
      "[strings]\r\n"  // other letter case: a body line
      "[Associations] \r\n"
      ".a~!~T~!~open\r\n"
      "no separators\r\n"
      ".b~!~~!~open\r\n"  // blank type name
      ".c~!~T~!~verb~!~extra\r\n"
      "[AutoClose]\r\n"
      "a,b,c\r\n"  // three fields
      "a,b,c,2\r\n"
      "\r\n"
      "[ConditionalDelete]\r\n"
      "x,1,2\r\n"
      "\"C:\\q\",-120,,-6\r\n"
      "[Registry2]\r\n"
      "  \\HKCU\\Software\\A  \r\n\r\n"
      "\\HKCU\\Software\\B\r\n";
  const UninstallDatContents back = ReadUninstallDat(text);
  // A lone carriage return ends the second line, so the line end after it closes an empty third
  // one. Blanks around body lines are trimmed.
  EXPECT_EQ(back.body_lines, Array<String>({"C:\\a.txt", "~C:\\dir", "", "[strings]"}));
  // The header counts in spite of its trailing blank. The line without separators and the one with
  // a blank type name are dropped, which leaves ".a" and ".c".
  ASSERT_EQ(back.associations.Count(), 2);
  // Only the first two separators split the line; a further one belongs to the verb.
  EXPECT_EQ(back.associations[1].verb, "verb~!~extra");
  ASSERT_EQ(back.auto_close.Count(), 1);
  EXPECT_EQ(back.auto_close[0].action, 2);
  ASSERT_EQ(back.deletions.Count(), 1);
  EXPECT_EQ(back.deletions[0].condition, 0x88);
  // Flags are also read as a signed byte: -6 + 256 is 250, or 0xFA. The other line, "x,1,2", has
  // three fields instead of four and is ignored.
  EXPECT_EQ(back.deletions[0].flags, 0xFA);
  // Items are trimmed, blank lines between them vanish, and each ends with a full line end.
  EXPECT_EQ(back.registry_items, "\\HKCU\\Software\\A\r\n\\HKCU\\Software\\B\r\n");
}

TEST(UninstallDatReaderTest, NoHeadersMeansAllBody) {
  const UninstallDatContents back = ReadUninstallDat("a\r\n\r\nb");
  // The blank line is kept in its place, and the last line counts although no line end follows it.
  EXPECT_EQ(back.body_lines, Array<String>({"a", "", "b"}));
}

}  // namespace
}  // namespace tess
