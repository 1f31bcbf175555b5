#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "engine/install_context.h"

namespace tess {
namespace {

// The native build shows a box as "[caption] text" on stderr.
std::string ShownBox(const InstallContext& context, const String& format,
                     std::initializer_list<FormatArg> args) {
  testing::internal::CaptureStderr();
  ErrorBoxFormat(context, format, args);
  return testing::internal::GetCapturedStderr();
}

TEST(MessageBoxTest, PackageFormatsAreFormattedOnlyWithTheArgumentsGiven) {
  InstallContext context;
  // A translated text with more conversions than arguments, and a %n.
  EXPECT_EQ(ShownBox(context, "Cannot copy %s to %s%n (%d)", {"a.dll"}),
            "[Error] Cannot copy a.dll to %s%n (%d)\n");
  EXPECT_EQ(ShownBox(context, "Code %d: %s", {5, "Access is denied."}),
            "[Error] Code 5: Access is denied.\n");
  EXPECT_EQ(ShownBox(context, "", {1}), "");  // nothing for an empty text
  context.automatic_mode = true;
  EXPECT_EQ(ShownBox(context, "quiet %d", {1}), "");
  context.setup.ProductFlags |= uint64_t{1} << 35;  // error boxes also when automatic
  EXPECT_EQ(ShownBox(context, "shown %d", {1}), "[Error] shown 1\n");
}

TEST(MessageBoxTest, ButtonsTakeTheLanguagesTextsAndImages) {
  InstallContext context;
  context.messages = [](const InstallContext&, int number) {
    return String::Format("m%d", number);
  };
  EXPECT_EQ(BoxButtonText(context, kBoxYes), "m79");
  EXPECT_EQ(BoxButtonText(context, kBoxNo), "m80");
  EXPECT_EQ(BoxButtonText(context, kBoxCancel), "m49");
  EXPECT_EQ(BoxButtonText(context, kBoxRetry), "m100");
  EXPECT_EQ(BoxButtonText(context, kBoxOk), "") << "OK keeps the system's text";
  EXPECT_EQ(BoxButtonImage(kBoxOk), BoxButtonImage(kBoxYes));
  EXPECT_EQ(BoxButtonImage(kBoxNo), BoxButtonImage(kBoxCancel));
  EXPECT_NE(BoxButtonImage(kBoxRetry), BoxButtonImage(kBoxOk));
  EXPECT_EQ(BoxButtonImage(3), 0);  // Abort: none
}

}  // namespace
}  // namespace tess
