// An archive kept in the installer's file after the package section: opened and read in
// pieces through the own file's ByteSource, never held whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/checksum.h"
#include "package/archive_reader.h"
#include "package/own_package.h"
#include "package/package_result.h"
#include "package/streaming_archive_reader.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/test_archive.h"

namespace tess {
namespace {

// A file in memory that notes the largest single read and fails every read that reaches
// fail_from or beyond.
class WatchedFile : public ByteSource {
 public:
  // Keeps a reference, so the string must outlive the file, and later changes to it show up in
  // reads.
  explicit WatchedFile(const String& bytes) : bytes_(bytes) {}
  bool ReadAt(int64_t pos, void* out, int64_t n) override {
    // Noted before the failure check, so a refused read counts too.
    largest_read = std::max(largest_read, n);
    // fail_from is the first unreadable byte: a read that ends exactly there still succeeds.
    if (pos + n > fail_from) return false;
    return MemoryByteSource(bytes_).ReadAt(pos, out, n);
  }
  int64_t Size() const override { return bytes_.length(); }

  int64_t largest_read = 0;
  int64_t fail_from = INT64_MAX;

 private:
  const String& bytes_;
};

constexpr uint32_t kSectionStart = 0x400;
constexpr int64_t kArchiveOffset = 0x123;  // an odd file position for the archive
constexpr int32_t kChunkSize = 1000;

// The same length and seed give the same bytes, so two installers built separately are identical.
std::string Pattern(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::string s(length, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

// An installer file whose archive lies after the package section: a few small records
// and one long one that the streaming reader passes on piece by piece.
struct InFileInstaller {
  InFileInstaller() {
    for (int i = 0; i < 12; ++i) {
      FileRecord r;
      r.name = String::Format("file%d", i);
      // File 5 has 25000 bytes and so spans many chunks of 1000; the others run from 10 bytes to
      // 10 + 11 * 37 = 417.
      files.push_back({r, Pattern(i == 5 ? 25000 : 10 + i * 37, i)});
    }
    archive = testing::MakeArchive(files, kChunkSize);
    // Fills the space before the archive with noise rather than zeros, so that reading from a
    // wrong position does not look like valid data.
    bytes =
        String(Pattern(kSectionStart + kArchiveOffset, 99).c_str(), kSectionStart + kArchiveOffset);
    bytes.Append(archive.data);
  }

  // The package as ReadOwnPackage leaves it, over the file as it is now.
  OwnPackage Package() {
    // The size and checksum in the header come from the undamaged archive, while the file's length
    // and content come from bytes. Changing bytes before this call therefore makes the two
    // disagree. The raw pointer in file stays valid only as long as the returned package owns the
    // source.
    OwnPackage p;
    auto source = std::make_unique<WatchedFile>(bytes);
    file = source.get();
    p.file = std::move(source);
    p.section.pointer_to_raw_data = kSectionStart;
    p.section.file_size = bytes.length();
    // Counted from the start of the section, so the archive begins at 0x400 + 0x123 = 0x523 in the
    // file.
    p.header.ArchiveOffset = kArchiveOffset;
    p.header.ArchiveSize = archive.data.length();
    p.header.ArchiveChecksum = PackageChecksum(archive.data.bytes(), archive.data.length());
    return p;
  }

  int64_t ArchiveStart() const { return kSectionStart + kArchiveOffset; }

  std::vector<testing::ArchiveFile> files;
  testing::TestArchive archive;
  String bytes;
  WatchedFile* file = nullptr;
};

class Collect : public ContentSink {
 public:
  // Appends, because one record's content can arrive in several calls.
  void Write(const uint8_t* bytes, int32_t count) override {
    text.append(reinterpret_cast<const char*>(bytes), count);
  }
  std::string text;
};

// Every record's name and content, read with the streaming reader.
std::vector<std::string> StreamAll(StreamingArchiveReader& reader) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < reader.record_count(); ++i) {
    FileRecord r;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(reader.Next(&r), kPackageOk);
    std::string content;
    // Pending content was not placed in the record and has to be fetched through a sink; otherwise
    // the record already holds it.
    if (reader.content_pending()) {
      Collect sink;
      EXPECT_EQ(reader.ReadContent(&sink), kPackageOk);
      content = sink.text;
    } else {
      content.assign(reinterpret_cast<const char*>(r.content()), r.content_size);
    }
    out.push_back(r.name.str() + "=" + content);
  }
  EXPECT_EQ(reader.Finish(), kPackageOk);
  return out;
}

TEST(ArchiveInFile, ReadsTheSameRecordsAsFromMemoryInChunkSizedReads) {
  InFileInstaller installer;
  OwnPackage package = installer.Package();
  ArchiveView view;
  OpenArchiveData(package, true, &view);
  ASSERT_TRUE(view.in_file());
  EXPECT_EQ(view.data, nullptr);
  EXPECT_EQ(view.position, installer.ArchiveStart());
  EXPECT_EQ(view.length, installer.archive.data.length());
  // Opening has read the whole archive for its checksum, yet in slices of bounded size.
  EXPECT_LE(installer.file->largest_read, kArchiveChecksumSlice);

  const testing::TestArchive& a = installer.archive;
  for (int32_t limit : {0, 64, kWholeRecordLimit}) {
    SCOPED_TRACE(limit);
    // Forgets the larger slices read for the checksum, which would otherwise hide the chunk-sized
    // reads measured below.
    installer.file->largest_read = 0;
    StreamingArchiveReader from_file(view, a.sizes, {}, limit);
    StreamingArchiveReader from_memory(a.data.bytes(), a.data.length(), a.sizes, {}, limit);
    std::vector<std::string> records = StreamAll(from_file);
    EXPECT_EQ(records, StreamAll(from_memory));
    ASSERT_EQ(records.size(), installer.files.size());
    // Compares with the source content too, since both readers could agree on the same wrong
    // bytes.
    EXPECT_EQ(records[5], "file5=" + installer.files[5].content);
    // No read of the file is larger than one chunk's stored bytes.
    EXPECT_LE(installer.file->largest_read, kChunkSize);
  }

  // With no limit even the record of 25000 bytes comes whole, so content() can be used without
  // ReadContent.
  StreamingArchiveReader whole(view, a.sizes, {}, String::kAll);
  for (const testing::ArchiveFile& f : installer.files) {
    FileRecord r;
    ASSERT_EQ(whole.Next(&r), kPackageOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.content()), r.content_size), f.content);
  }
  EXPECT_EQ(whole.Finish(), kPackageOk);
}

TEST(ArchiveInFile, ChecksumInSlicesEqualsTheOneShotChecksum) {
  // Lengths around the slice size, with tails of 0 to 3 bytes after the last word, at an
  // odd file position.
  for (int64_t length : {int64_t{0}, int64_t{3}, int64_t{kArchiveChecksumSlice - 1},
                         int64_t{kArchiveChecksumSlice}, int64_t{2 * kArchiveChecksumSlice + 3}}) {
    // Five extra bytes in front put the archive at odd position 5. The longest case fills two
    // slices and leaves 3 bytes, so the sum has to carry over from slice to slice.
    String file(Pattern(static_cast<size_t>(length + 5), static_cast<uint32_t>(length)).c_str(),
                static_cast<int32_t>(length + 5));
    MemoryByteSource source(file);
    EXPECT_EQ(ArchiveChecksum(FileArchiveView(source, 5, length)),
              PackageChecksum(file.bytes() + 5, length))
        << length;
  }
}

TEST(ArchiveInFile, OpeningChecksLengthThenChecksumAndStopsOnAFailedRead) {
  // Serves just to work out the expected numbers; each row damages an installer of its own with
  // the same content.
  const InFileInstaller base;
  const std::string start = std::to_string(base.ArchiveStart());
  const std::string length = std::to_string(base.archive.data.length());
  struct Case {
    const char* what;
    // Has to run before Package(), which records the file's length at that moment.
    std::function<void(String& file)> damage;  // before the file is opened
    int64_t fail_from_end;                     // reads this close to the end fail (0: none)
    std::string stop;                          // the end of the stop's text
    bool checked_length;
  } cases[] = {
      {"short file", [](String& f) { f.Truncate(f.length() - 1); }, 0, "Error code: 46", false},
      {"byte appended", [](String& f) { f.Append('x'); }, 0, "Error code: 46", false},
      {"byte flipped", [](String& f) { f.data()[f.length() - 700] ^= 4; }, 0, "Error code: 55",
       true},
      {"last byte unreadable", [](String&) {}, 1,
       "Error code 2: failed to read archive data\r\nsize=" + length + " pos=" + start, true},
  };
  for (const Case& c : cases) {
    InFileInstaller installer;
    c.damage(installer.bytes);
    OwnPackage package = installer.Package();
    if (c.fail_from_end) installer.file->fail_from = installer.bytes.length() - c.fail_from_end;
    // The callback runs between the length check and the checksum. It stays unset for a wrong
    // length and is set for a flipped byte or a failed read.
    bool between = false;
    ArchiveView view;
    std::string text = testing::FatalTextOf(
        [&] { OpenArchiveData(package, true, &view, [&] { between = true; }); });
    // Guards the subtraction below, which would wrap around if the text were shorter than the
    // expected end.
    ASSERT_GE(text.size(), c.stop.size()) << c.what << ": " << text;
    EXPECT_EQ(text.substr(text.size() - c.stop.size()), c.stop) << c.what;
    EXPECT_EQ(between, c.checked_length) << c.what;
  }
}

TEST(ArchiveInFile, AReadFailingWhileInstallingStopsWithTheReadsSizeAndPosition) {
  InFileInstaller installer;
  OwnPackage package = installer.Package();
  ArchiveView view;
  OpenArchiveData(package, true, &view);
  const std::vector<int64_t>& offsets = installer.archive.chunk_offsets;
  ASSERT_GE(offsets.size(), 4u);
  const int64_t chunk2 = installer.ArchiveStart() + offsets[2];
  // Chunks lie back to back, so the distance to the next chunk minus the head is the number of
  // stored bytes.
  const int64_t stored2 = offsets[3] - offsets[2] - kChunkHeadSize;
  struct Case {
    const char* what;
    // At chunk2 + 1 the 8-byte read of the head crosses the limit. At chunk2 + 8 the head ends
    // exactly on it and passes, and the read of the stored bytes is the first to fail.
    int64_t fail_from;
    std::string stop;
  } cases[] = {
      {"chunk head", chunk2 + 1,
       "Error code 2: failed to read archive data\r\nsize=8 pos=" + std::to_string(chunk2)},
      {"stored bytes", chunk2 + kChunkHeadSize,
       "Error code 2: failed to read archive data\r\nsize=" + std::to_string(stored2) +
           " pos=" + std::to_string(chunk2 + kChunkHeadSize)},
  };
  for (const Case& c : cases) {
    for (int32_t limit : {0, kWholeRecordLimit}) {
      // Set after the archive was opened, because the checksum pass would otherwise hit the
      // failure first.
      installer.file->fail_from = c.fail_from;
      StreamingArchiveReader reader(view, installer.archive.sizes, {}, limit);
      std::string text = testing::FatalTextOf([&] { StreamAll(reader); });
      EXPECT_EQ(text, c.stop) << c.what << " limit " << limit;
    }
  }
}

}  // namespace
}  // namespace tess
