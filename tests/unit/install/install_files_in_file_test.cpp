#include <gtest/gtest.h>

// These tests run on a scratch drive of the host file system.
#if !defined(_WIN32)

#include <string>

#include "install/install_files.h"
#include "install_files_test.h"
#include "package/archive_view.h"

namespace tess {
namespace {

using testing::FileInstallDrive;
using testing::MakeArchive;
using testing::Record;
using testing::TestArchive;

// The archive lies in the installer's file behind other bytes; the run reads it through
// the file, a long file streamed and a small one whole.
TEST(InstallFilesFromTheFile, InstallsWhatTheFileRegionHolds) {
  FileInstallDrive drive;
  std::string big(50000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + i / 97);
  TestArchive archive = MakeArchive({{Record("big.bin"), big}, {Record("small.txt"), "s"}}, 700);
  String file("section bytes before the archive");
  const int64_t start = file.length();
  file.Append(archive.data);
  MemoryByteSource source(file);

  FileInstallJob job = drive.Job(archive);
  job.archive = ArchiveView();
  job.whole_record_limit = 512;
  job.open_archive = [&](ArchiveView* view, const std::function<void()>& between) {
    *view = FileArchiveView(source, start, archive.data.length());
    between();
  };
  InstallFiles(job);
  EXPECT_TRUE(drive.errors.empty()) << drive.errors.text().str();
  EXPECT_EQ(drive.Read("C:\\App\\big.bin"), big);
  EXPECT_EQ(drive.Read("C:\\App\\small.txt"), "s");
}

}  // namespace
}  // namespace tess

#endif
