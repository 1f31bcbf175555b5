#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/checksum.h"
#include "package/package_result.h"
#include "package/streaming_archive_reader.h"

namespace tess {
namespace {

struct Archive {
  String data;
  Vector<int32_t> sizes;
};

// Records cut into chunks of chunk_size bytes, never inside a length prefix.
Archive Build(const std::vector<std::string>& contents, int32_t chunk_size) {
  Archive a;
  std::string stream;
  std::vector<size_t> prefixes;
  for (size_t i = 0; i < contents.size(); ++i) {
    FileRecord r;
    r.name = String::Format("f%d", static_cast<int>(i));
    String body = SerializeFileRecordBody(r, reinterpret_cast<const uint8_t*>(contents[i].data()),
                                          static_cast<int32_t>(contents[i].size()));
    a.sizes.Add(static_cast<int32_t>(contents[i].size()));
    prefixes.push_back(stream.size());
    uint8_t p[4];
    StoreU32(p, static_cast<uint32_t>(body.length()));
    stream.append(reinterpret_cast<char*>(p), 4);
    stream.append(body.view());
  }
  size_t at = 0, next_prefix = 0;
  while (at < stream.size()) {
    size_t end = std::min(stream.size(), at + chunk_size);
    while (next_prefix < prefixes.size() && prefixes[next_prefix] < at) ++next_prefix;
    for (size_t k = next_prefix; k < prefixes.size() && prefixes[k] < end; ++k)
      if (prefixes[k] + 4 > end && prefixes[k] > at) end = prefixes[k];
    AppendArchiveChunk(reinterpret_cast<const uint8_t*>(stream.data() + at),
                       static_cast<int32_t>(end - at), &a.data);
    at = end;
  }
  return a;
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
      Archive a = Build(contents, chunk);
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
