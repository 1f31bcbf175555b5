#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/checksum.h"
#include "package/package_result.h"
#include "package/streaming_archive_reader.h"
#include "tests/support/test_archive.h"

namespace tess {
namespace {

// Records named f0, f1, ... with the given contents, cut into chunks of chunk_size bytes.
testing::TestArchive Build(const std::vector<std::string>& contents, int32_t chunk_size) {
  std::vector<testing::ArchiveFile> files;
  for (size_t i = 0; i < contents.size(); ++i) {
    FileRecord r;
    r.name = String::Format("f%d", static_cast<int>(i));
    files.push_back({r, contents[i]});
  }
  return testing::MakeArchive(files, chunk_size);
}

class Collect : public ContentSink {
 public:
  void Write(const uint8_t* bytes, int32_t count) override {
    text.append(reinterpret_cast<const char*>(bytes), count);
  }
  std::string text;
};

TEST(StreamingArchiveReader, DeliversEveryContentWhateverTheChunkingAndLimit) {
  std::mt19937 random(7);
  std::vector<std::string> contents;
  for (int i = 0; i < 40; ++i) {
    std::string c(random() % (i % 5 == 0 ? 3000 : 40), '\0');
    for (char& ch : c) ch = static_cast<char>(random());
    contents.push_back(c);
  }
  for (int32_t chunk : {5, 17, 64, 1000, 1 << 20}) {
    for (int32_t limit : {0, 64, kWholeRecordLimit}) {
      SCOPED_TRACE(::testing::Message() << "chunk " << chunk << " limit " << limit);
      testing::TestArchive a = Build(contents, chunk);
      StreamingArchiveReader reader(a.data.bytes(), a.data.length(), a.sizes, {}, limit);
      for (const std::string& expected : contents) {
        FileRecord r;
        ASSERT_EQ(reader.Next(&r), kPackageOk);
        if (reader.content_pending()) {
          Collect sink;
          ASSERT_EQ(reader.ReadContent(&sink), kPackageOk);
          EXPECT_EQ(sink.text, expected);
        } else {
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.content()), r.content_size),
                    expected);
        }
      }
      EXPECT_EQ(reader.Finish(), kPackageOk);
      // A streamed record holds no more than the chunk it is in and the next one.
      if (limit == 0) {
        EXPECT_LE(reader.peak_queued(), 2 * chunk);
      }
    }
  }
}

TEST(ChecksumAccumulator, MatchesTheOneShotChecksumForAnySplit) {
  std::mt19937 random(11);
  for (int length : {0, 1, 3, 4, 5, 7, 8, 1001}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    for (int trial = 0; trial < 20; ++trial) {
      ChecksumAccumulator sum(length);
      for (int at = 0; at < length;) {
        int n = std::min<int>(length - at, 1 + static_cast<int>(random() % 9));
        sum.Add(p + at, n);
        at += n;
      }
      EXPECT_EQ(sum.Value(), PackageChecksum(p, length)) << length;
    }
  }
}

}  // namespace
}  // namespace tess
