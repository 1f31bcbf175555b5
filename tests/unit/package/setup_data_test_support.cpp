/*
 * Builds a setup description with demanding values and gives tests a short way to read bytes back.
 * FullSetupData fills a SetupData field by field, including binary strings, list rows and the
 * values the reader works out for itself, so that a description read back can be compared with it.
 * ReadBack sets the options, chooses which hooks record the reader's requests and returns the code
 * of ReadSetupData unchanged.
 */
#include "tests/unit/package/setup_data_test_support.h"

namespace tess::testing {

// A field added to the description needs a value here that differs from its default, or a reader
// that drops the field still gives an equal result.
SetupData FullSetupData() {
  SetupData d;
  // The literal has bits set above bit 31, so a path that kept only 32 bits would lose 0xF3C10005.
  d.ProductFlags = 0xF3C1'0005'0000'0004ull | kFlagUninstallSupport | kFlagMasterProduct;
  d.ProductFlags2 = 0x0000'0FFF;
  d.RunMode = 2;
  d.TaskbarText = "Taskbar";
  d.DisplayTitle = "Title";
  d.TitleSize = 2.5;
  d.ProgressPosition = 27;
  d.PacingTime = 9999;
  d.ShortcutMode = 1;
  d.UninstallerTime = {2024, 5, 17, 13, 45, 59};
  d.Publisher = "Acme";
  d.DisplayName = "Widget";
  d.ProductDescription = "Widget tools";
  d.Bitness = 2;
  d.SharedFolderBase = 1;
  d.SharedPath = "C:\\ProgramData\\Acme";
  d.ProductStartMenu = "Acme\\Widget";
  d.DisplayVersion = "1.2.3";
  d.DefaultInstallDir = "C:\\Apps\\Widget";
  d.ProductRegistry = "Software\\Acme\\Widget";
  d.RegistryItems = "\\HKAU\\Software\\Acme\\Widget\\Path=%InstallDir%";
  d.BitmapSize = 100;
  d.StretchMode = 3;
  // The length 8 keeps the zero byte and the five letters after it; a length measured up to the
  // first zero would be 2.
  d.LicenseTexts = {"Licence one", String("L2\0bytes", 8)};
  d.ReadmeTexts = {"Readme"};
  d.UninstallSubdir = "uninst";
  d.UninstallerName = "remove.exe";
  d.ProductKeyName = "WidgetKey";
  d.InstallDirValuePath = "HKLM\\Software\\Acme\\Dir";
  d.HeaderTitle = "Header";
  d.SideImageFrame = 2;
  d.TitleColor = 0x00112233;
  d.TitleShadow = 1;
  d.TitlePosition = 4;
  d.TitleFont = "Arial";
  d.TopColor = 0x00FF0000;
  d.BottomColor = 0x000000FF;
  d.BackgroundBitmap = String("BM\0\1\2", 5);
  d.BitmapTPI = 96;
  d.CopyrightPos = 3;
  d.CopyrightColor = 0x00ABCDEF;
  d.CopyrightSize = 1.25;
  d.CopyrightText = "(c) Acme";
  d.CopyrightFont = "Tahoma";
  d.MasterProduct = "Base";
  d.MasterProductTitle = "Base Suite";
  d.DesktopFolderName = "Widget Folder";
  // Starts with a zero byte, so a copy that stops at zero would come out empty instead of four
  // bytes long.
  d.DesktopFolderIcon = String("\0\0\1\0", 4);
  d.PreInstallBatch = "echo pre";
  d.PostInstallBatch = "echo post";
  d.ExitBatch = "echo exit";
  d.UninstallBatch1 = "echo u1";
  d.UninstallBatch2 = "echo u2";
  d.UpgradeBatch = "echo up";
  d.ReinstallBatch = "echo re";
  d.ExcludedSystems = 0x30;
  d.ArchiveInFile = 1;
  d.AdminRequirement = 2;
  d.LaunchDocument = "readme.txt";
  d.LaunchProgram = "widget.exe";
  d.LaunchDocument2 = "guide.html";
  d.NotifyUrlNew = "https://example.invalid/new?v=%version%";
  d.NotifyUrlUpgrade = "https://example.invalid/up";
  d.NotifyUrlDowngrade = "https://example.invalid/down";
  d.NotifyUrlReinstall = "https://example.invalid/re";
  d.NotifyURL = "https://example.invalid/gone";
  d.WarnBelowVersion = "1.0";
  d.InstallPassword = "open sesame";
  d.MustUninstallBelowVersion = "0.9";
  d.FirewallText = "widget.exe|Widget|1|0";
  d.ExtraDiskSpace = 4096;
  d.Styles = {1, 2, 3, 1, 2, 3, 1, 2};
  d.UninstallerIcon = String("\0\0\1\0ICON", 8);
  // The other list's end text is an ordinary value here.
  d.FileDeletions = {{"%InstallDir%\\*.tmp", 1, "7", 2}, {kAutoCloseListEnd, 0, "", 0}};
  d.FileAssociations = {{5, ".wdg", "Widget.Doc", "Widget document", "open", "&Open",
                         "\"%InstallDir%\\widget.exe\" \"%1\"", "en", "widget.exe,0"}};
  d.Shortcuts = {{"%InstallDir%\\widget.exe", "Widget", "w.ico", "-x", "%InstallDir%", 1, 1, 0,
                  "Tools", 3, 1, true}};
  d.RootShortcutTarget = "widget.exe";
  d.RootShortcutName = "Widget Root";
  d.UninstallValues = {{"HelpLink", 1, "https://example.invalid/help"}};
  d.AutoCloseEntries = {{"WidgetClass", "*Widget", "Widget", 2, 3},
                        {kFileDeletionListEnd, "", "Other", 0, 1}};
  d.Languages.names = {"Deutsch", "English"};
  // Each row is one text, with its columns in the order of names: Titel belongs to Deutsch, Title
  // to English.
  d.Languages.messages = {{"Titel", "Title"}, {"Hallo\r\nWelt", "Hello\r\nworld"}};
  d.Languages.SetCurrentLanguage(1);
  // Derived while reading.
  d.ProductName = d.DisplayName;
  d.MonoColor = false;
  return d;
}

int ReadBack(const String& bytes, SetupData& out, RecordingHooks* hooks,
             const char* name_override) {
  RecordingHooks local;
  SetupReadOptions options;
  options.verify_checksum = false;
  options.product_name_override = name_override;
  // Both arms are lvalues of one type, so no copy is made and the records land in the caller's
  // object; with null hooks they end with local.
  return ReadSetupData(bytes.bytes(), bytes.length(), options, hooks ? *hooks : local, out);
}

}  // namespace tess::testing
