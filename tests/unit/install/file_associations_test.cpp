#include "install/file_associations.h"

#include <gtest/gtest.h>

#include "system/memory_registry.h"
#include "tests/unit/install/registry_snapshot.h"

namespace tess {
namespace {

using testing::Snapshot;

FileAssociation Acme(const char* extension = "acme", const char* type = "Acme.Doc") {
  FileAssociation a;
  a.flags = 1;
  a.extension = extension;
  a.type_name = type;
  a.description = "Acme document";
  a.verb = "open";
  a.verb_text = "&Open";
  a.command = "\"%App%\\acme.exe\" \"%1\"";
  a.icon = "%App%\\acme.exe,0";
  return a;
}

class AssociationsTest : public ::testing::Test {
 protected:
  Array<String> Make(const Array<FileAssociation>& list) {
    AssociationJob job(reg, errors);
    job.backup_name = AssociationBackupName("Acme\tTool\\1");
    job.language = "English";
    job.expand = [](String& t) { t.ReplaceAll("%App%", "C:\\App"); };
    return MakeFileAssociations(job, list);
  }
  void Remove(const Array<String>& lines) {
    RemoveFileAssociations(reg, lines, AssociationBackupName("Acme\tTool\\1"));
  }
  String Default(const char* path, const char* name = "") {
    uint32_t type = 0;
    String bytes;
    if (!reg.GetValue(RegistryRoot::kClassesRoot, path, name, &type, &bytes)) return "(none)";
    bytes.TruncateAt('\0');
    return bytes;
  }
  // A text value as the system stores it, with its terminator.
  void Seed(const char* path, const char* name, const char* text) {
    reg.SetValue(RegistryRoot::kClassesRoot, path, name, kRegSz, String(text) + String("\0", 1));
  }
  std::string All() { return Snapshot(reg, RegistryRoot::kClassesRoot); }
  MemoryRegistry reg;
  ErrorReport errors;
};

TEST_F(AssociationsTest, NewAssociationIsWrittenAndRemovedWithoutTrace) {
  Seed(".txt", "", "txtfile");
  const std::string before = All();
  Array<String> lines = Make({Acme("acme")});
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], ".acme~!~Acme.Doc~!~open");
  EXPECT_EQ(errors.text(), "");
  EXPECT_EQ(Default(".acme"), "Acme.Doc");
  EXPECT_EQ(Default("Acme.Doc"), "Acme document");
  EXPECT_EQ(Default("Acme.Doc\\DefaultIcon"), "C:\\App\\acme.exe,0");
  EXPECT_EQ(Default("Acme.Doc\\shell"), "open");
  EXPECT_EQ(Default("Acme.Doc\\shell\\open"), "&Open");
  EXPECT_EQ(Default("Acme.Doc\\shell\\open\\command"), "\"C:\\App\\acme.exe\" \"%1\"");
  Remove(lines);
  EXPECT_EQ(All(), before);
}

TEST_F(AssociationsTest, WhatExistedBeforeSurvivesRemovalWithItsValues) {
  // The extension has values of its own and a type; the type has another verb.
  Seed(".acme", "", "Old.Doc");
  Seed(".acme", "Content Type", "text/acme");
  Seed(".acme\\OpenWithProgids", "Old.Doc", "");
  Seed("Acme.Doc", "", "Old description");
  Seed("Acme.Doc\\shell\\edit\\command", "", "edit.exe");
  Seed("Acme.Doc\\shell", "", "edit");
  Seed("Acme.Doc\\shell\\open", "", "Open with the old tool");
  Seed("Acme.Doc\\shell\\open\\command", "", "old.exe");
  Seed(".bare", "Content Type", "text/bare");
  const std::string before = All();

  Array<String> lines = Make({Acme("acme"), Acme(".bare", "Bare.Doc")});
  EXPECT_EQ(Default(".acme"), "Acme.Doc");
  EXPECT_EQ(Default(".acme", "AcmeTool1 Backup"), "Old.Doc");
  EXPECT_EQ(Default("Acme.Doc\\shell\\open\\command", "AcmeTool1 Backup"), "old.exe");
  // A second installation keeps the first backups: it finds its own values in place.
  Make({Acme("acme")});
  EXPECT_EQ(Default(".acme", "AcmeTool1 Backup"), "Old.Doc");

  Remove(lines);
  EXPECT_EQ(All(), before);
}

// One product writing the same key twice with different values (an extension given
// two types, a type given two descriptions or default verbs, a verb of its own given
// two texts, a command changed by a later installation) keeps the value from before
// the installation as the backup, and the removal puts that value back or deletes
// the key it added.
TEST_F(AssociationsTest, ALaterWriteOfTheSameKeyKeepsTheFirstBackup) {
  FileAssociation other_type = Acme("acme", "Other.Doc");
  FileAssociation second_description = Acme();
  second_description.description = "Acme document, second kind";
  FileAssociation edit = Acme();
  edit.verb = "edit";
  FileAssociation edit_text = edit;
  edit_text.verb_text = "&Edit";
  FileAssociation new_command = Acme();
  new_command.command = "\"C:\\App\\acme2.exe\" \"%1\"";
  const struct {
    const char* name;
    const char* key;                       // the key whose earlier default value must come back
    Array<FileAssociation> first, second;  // two installations; the second may be empty
  } cases[] = {
      {"extension given two types", ".acme", {Acme(), other_type}, {}},
      {"type given two descriptions", "Acme.Doc", {Acme(), second_description}, {}},
      {"type given two default verbs", "Acme.Doc\\shell", {Acme(), edit}, {}},
      {"verb added to the type, given two texts", "Acme.Doc\\shell\\edit", {edit, edit_text}, {}},
      {"command changed by a reinstallation",
       "Acme.Doc\\shell\\open\\command",
       {Acme()},
       {new_command}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reg = MemoryRegistry();
    // Every key the first association writes existed with a value of its own.
    Seed(".acme", "", "Old.Doc");
    Seed("Acme.Doc", "", "Old description");
    Seed("Acme.Doc\\DefaultIcon", "", "old.exe,1");
    Seed("Acme.Doc\\shell", "", "print");
    Seed("Acme.Doc\\shell\\open", "", "Old open");
    Seed("Acme.Doc\\shell\\open\\command", "", "old.exe");
    const std::string before = All();
    const String earlier = Default(c.key);
    Array<String> lines = Make(c.first);
    if (!c.second.empty()) lines = Make(c.second);
    EXPECT_STREQ(Default(c.key, "AcmeTool1 Backup").c_str(), earlier.c_str());
    Remove(lines);
    EXPECT_EQ(All(), before);
  }
}

// A type key that existed keeps the icon it had, whether the association brings none or
// the same one; an icon key the association added to it goes with the removal.
TEST_F(AssociationsTest, AnIconOfATypeThatExistedStays) {
  FileAssociation no_icon = Acme("log", "");
  no_icon.icon = "";
  FileAssociation same_icon = Acme("log", "");
  same_icon.icon = "notepad.exe,1";
  FileAssociation new_icon = Acme("log", "");
  const struct {
    const char* name;
    bool had_icon;
    FileAssociation association;
  } cases[] = {
      {"association without an icon", true, no_icon},
      {"association with the same icon", true, same_icon},
      {"icon added to the type", false, new_icon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reg = MemoryRegistry();
    Seed(".log", "", "txtfile");
    Seed("txtfile", "", "Text Document");
    if (c.had_icon) Seed("txtfile\\DefaultIcon", "", "notepad.exe,1");
    const std::string before = All();
    Array<String> lines = Make({c.association});
    // Installed twice: the icon key the first run added is still the product's own.
    Make({c.association});
    EXPECT_EQ(errors.text(), "");
    Remove(lines);
    EXPECT_EQ(All(), before);
  }
}

TEST_F(AssociationsTest, ExistingTypeIsExtendedButNotRenamed) {
  Seed(".log", "", "txtfile");
  Seed("txtfile", "", "Text Document");
  const std::string before = All();
  FileAssociation existing = Acme("log", "!Acme.Log");
  FileAssociation fresh = Acme("new", "!Acme.New");
  FileAssociation missing = Acme("gone", "");
  FileAssociation german = Acme("de", "De.Doc");
  german.language = "Deutsch";
  Array<String> lines = Make({existing, fresh, missing, german});
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[0], ".log~!~txtfile~!~open");
  EXPECT_EQ(lines[1], ".new~!~Acme.New~!~open");
  EXPECT_EQ(Default("txtfile"), "Text Document");
  EXPECT_EQ(Default("txtfile\\shell\\open\\command"), "\"C:\\App\\acme.exe\" \"%1\"");
  EXPECT_EQ(Default(".new"), "Acme.New");
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kClassesRoot, ".de"));
  EXPECT_EQ(errors.text(), "Association failed/key inaccessible:  \".gone\".\r\n\r\n");
  Remove(lines);
  EXPECT_EQ(All(), before);
}

// A line naming a type of the system that the installation never touched (a damaged
// or forged record) takes nothing from it; a verb the installation added to that type
// goes, the type's own verbs and commands stay.
TEST_F(AssociationsTest, TheVerbsAndCommandsOfATypeThatExistedAreNeverDeleted) {
  Seed(".txt", "", "txtfile");
  Seed("txtfile", "", "Text Document");
  Seed("txtfile\\shell", "", "open");
  Seed("txtfile\\shell\\open\\command", "", "notepad.exe %1");
  Seed("txtfile\\shell\\print\\command", "", "notepad.exe /p %1");
  const std::string before = All();
  Remove({".txt~!~txtfile~!~open", ".txt~!~txtfile~!~print", ".txt~!~txtfile~!~"});
  EXPECT_EQ(All(), before);

  FileAssociation edit = Acme("txt", "!");
  edit.flags = 0;
  edit.verb = "acmeedit";
  edit.icon = "";
  const Array<String> lines = Make({edit});
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(Default("txtfile\\shell\\acmeedit\\command"), "\"C:\\App\\acme.exe\" \"%1\"");
  Remove(lines);
  EXPECT_EQ(All(), before);
}

}  // namespace
}  // namespace tess
