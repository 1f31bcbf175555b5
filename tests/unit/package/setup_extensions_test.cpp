/*
 * Checks the optional block of named settings that follows a setup description. Some tests write a
 * whole description and read it back through ReadBack; others build the block by hand from Block
 * and Pair, so that the count and the bytes can disagree. A tail without the magic counts as no
 * settings, while a block that starts properly and then breaks is an error.
 */
#include "package/setup_extensions.h"

#include <gtest/gtest.h>

#include "package/setup_stream.h"
#include "tests/unit/package/setup_data_test_support.h"

namespace tess {
namespace {

using testing::ReadBack;

// One language and one message, with the extensions left at their defaults for each test to set.
SetupData MinimalSetup() {
  SetupData d;
  d.Languages.names = {"English"};
  d.Languages.messages = {{"x"}};
  return d;
}

TEST(SetupExtensionsTest, PackagesWithoutSettingsKeepTheirBytes) {
  SetupData d = MinimalSetup();
  const String plain = WriteSetupData(d);
  d.Extensions.crash_report_endpoint = "https://reports.example/form";
  const String extended = WriteSetupData(d);
  // The block follows the description unchanged.
  EXPECT_EQ(extended.Left(plain.length()), plain);
  EXPECT_GT(extended.length(), plain.length());
  SetupData read;
  ASSERT_EQ(ReadBack(extended, read), 0);
  EXPECT_EQ(read.Extensions, d.Extensions);
}

TEST(SetupExtensionsTest, EverySettingSurvivesWriteAndRead) {
  SetupData d = MinimalSetup();
  d.Extensions.crash_vendor_name = "Example Software";
  d.Extensions.crash_sender_address = "crash@example.test";
  d.Extensions.crash_report_endpoint = "http://127.0.0.1:8080/report";
  d.Extensions.exit_codes = kConventionalExitCodes;
  SetupData read;
  ASSERT_EQ(ReadBack(WriteSetupData(d), read), 0);
  EXPECT_EQ(read.Extensions, d.Extensions);
}

// What follows the end marker, read on its own.
struct TailCase {
  const char* what;
  String tail;
  bool ok;
  const char* vendor;
};

// The count is written as given and not taken from pairs, so a test can promise more than it
// supplies. Magic and count take four bytes each: Left(6) of a block cuts the count in half.
String Block(uint32_t count, const String& pairs) {
  SetupStreamWriter w;
  w.U32(kSetupExtensionsMagic);
  w.U32(count);
  String out = w.Take();
  return out += pairs;
}

String Cat(String a, const String& b) { return a += b; }

String Pair(const char* name, const char* value) {
  SetupStreamWriter w;
  w.Text(name);
  w.Text(value);
  return w.Take();
}

TEST(SetupExtensionsTest, TailsAfterTheEndMarker) {
  const TailCase cases[] = {
      {"nothing", "", true, ""},
      {"older bytes without the magic are ignored", String("\1\2\3\4\5", 5), true, ""},
      {"fewer than four bytes are ignored", String("\1\2", 2), true, ""},
      {"one known pair", Block(1, Pair("crash.vendor", "V")), true, "V"},
      {"unknown names are skipped",
       Block(2, Cat(Pair("later.thing", "x"), Pair("crash.vendor", "V"))), true, "V"},
      {"magic without a count", Block(0, "").Left(6), false, ""},
      {"count beyond the bytes", Block(0x7FFFFFFF, Pair("crash.vendor", "V")), false, ""},
      {"pair cut in its value", Block(1, Pair("crash.vendor", "V").Left(14)), false, ""},
      {"bytes after the last pair", Block(1, Cat(Pair("crash.vendor", "V"), "x")), false, ""},
  };
  for (const TailCase& c : cases) {
    SetupStreamReader in(c.tail.bytes(), c.tail.length());
    SetupExtensions read;
    EXPECT_EQ(ReadSetupExtensions(in, read), c.ok) << c.what;
    // After a failure the contents of read are left open, so only the result is compared.
    if (c.ok) {
      EXPECT_EQ(read.crash_vendor_name, c.vendor) << c.what;
    }
  }
}

TEST(SetupExtensionsTest, ABrokenBlockIsACutDescription) {
  String bytes = WriteSetupData(MinimalSetup());
  // The count says three but one pair follows; the failure surfaces from ReadBack as
  // kCorruptEndMarker, not as a code of its own.
  bytes += Block(3, Pair("crash.vendor", "V"));
  SetupData read;
  EXPECT_EQ(ReadBack(bytes, read), kCorruptEndMarker);
}

}  // namespace
}  // namespace tess
