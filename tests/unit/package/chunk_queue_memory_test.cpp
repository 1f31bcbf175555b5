// The heap the archive reader holds for a record spread over one-byte chunks: whatever
// the number of chunks, it holds about the record itself and the chunk pipeline's
// bounded window, never a buffer per chunk.
#include <gtest/gtest.h>

#include <string>

#include "package/archive_chunk.h"
#include "package/byte_reader.h"
#include "package/chunk_pipeline.h"
#include "package/file_record.h"
#include "package/package_result.h"
#include "package/streaming_archive_reader.h"
#include "tests/support/heap_meter.h"

namespace tess {
namespace {

// Records each of whose length prefix is a chunk of its own and whose every body byte
// is another: the most chunks a record stream can be cut into.
String OneByteChunks(const std::vector<std::string>& contents) {
  std::string archive;
  auto chunk = [&](const uint8_t* stored, int32_t length) {
    String one;
    AppendArchiveChunk(stored, length, &one);
    archive.append(one.c_str(), static_cast<size_t>(one.length()));
  };
  for (size_t i = 0; i < contents.size(); ++i) {
    FileRecord r;
    r.name = String::Format("f%d", static_cast<int>(i));
    const std::string& c = contents[i];
    String body = SerializeFileRecordBody(r, reinterpret_cast<const uint8_t*>(c.data()),
                                          static_cast<int32_t>(c.size()));
    uint8_t prefix[4];
    StoreU32(prefix, static_cast<uint32_t>(body.length()));
    chunk(prefix, 4);
    for (int32_t at = 0; at < body.length(); ++at) chunk(body.bytes() + at, 1);
  }
  return String(archive);
}

// Compares a streamed content with what it should be, without keeping it.
class Compare : public ContentSink {
 public:
  explicit Compare(const std::string& expected) : expected_(expected) {}
  void Write(const uint8_t* bytes, int32_t count) override {
    same_ = same_ &&
            expected_.compare(at_, static_cast<size_t>(count), reinterpret_cast<const char*>(bytes),
                              static_cast<size_t>(count)) == 0;
    at_ += static_cast<size_t>(count);
  }
  bool Same() const { return same_ && at_ == expected_.size(); }

 private:
  const std::string& expected_;
  size_t at_ = 0;
  bool same_ = true;
};

struct Read {
  int code = kPackageOk;
  bool same = true;  // every content as it should be
  testing::HeapUse heap;
};

// Reads every record, counting the heap from the reader's construction to its end.
Read ReadAll(const String& archive, const std::vector<std::string>& contents, int32_t limit,
             bool ahead) {
  Vector<int32_t> sizes;
  for (const std::string& c : contents) sizes.Add(static_cast<int32_t>(c.size()));
  ArchiveReadOptions options;
  options.decode_ahead = ahead;
  Read out;
  testing::HeapMeter meter;
  {
    StreamingArchiveReader reader(archive.bytes(), archive.length(), sizes, options, limit);
    for (const std::string& expected : contents) {
      FileRecord r;
      if ((out.code = reader.Next(&r))) break;
      if (reader.content_pending()) {
        Compare sink(expected);
        if ((out.code = reader.ReadContent(&sink))) break;
        out.same = out.same && sink.Same();
      } else {
        out.same = out.same && r.content_size == static_cast<int32_t>(expected.size()) &&
                   expected.compare(0, expected.size(), reinterpret_cast<const char*>(r.content()),
                                    expected.size()) == 0;
      }
    }
    if (out.code == kPackageOk) out.code = reader.Finish();
  }
  out.heap = meter.use();
  return out;
}

TEST(ChunkQueueMemory, ARecordOverOneByteChunksHoldsAboutItselfWhateverTheChunkCount) {
  if (!testing::HeapMeter::available()) GTEST_SKIP() << "needs the address sanitizer";
  // Both sizes are more chunks than the pipeline walks ahead, so its share is the same
  // in both; what the reader holds beyond it may grow with the record, not with its
  // chunks.
  constexpr int32_t kSmall = 16 << 10, kLarge = 64 << 10;
  ASSERT_GT(kSmall, WalkAheadLimit(kDecodeAheadBudget));
  for (int32_t limit : {kWholeRecordLimit, 0}) {
    for (bool ahead : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "limit " << limit << " ahead " << ahead);
      testing::HeapUse use[2];
      for (int i = 0; i < 2; ++i) {
        const int32_t size = i == 0 ? kSmall : kLarge;
        std::string content(static_cast<size_t>(size), '\0');
        for (int32_t at = 0; at < size; ++at) content[at] = static_cast<char>(at * 7);
        const std::vector<std::string> contents = {content, "tail"};
        const Read r = ReadAll(OneByteChunks(contents), contents, limit, ahead);
        EXPECT_EQ(r.code, kPackageOk);
        EXPECT_TRUE(r.same);
        use[i] = r.heap;
      }
      // Read one by one, the two hold the same blocks, and bytes only for the larger
      // record (whose buffer at most doubles ahead of its bytes): a block per chunk would
      // add kLarge - kSmall blocks.
      if (!ahead) {
        EXPECT_LE(use[1].peak_blocks, use[0].peak_blocks + 64);
        EXPECT_LE(use[1].peak_bytes - use[0].peak_bytes, 2 * (kLarge - kSmall));
      }
      // Decoded ahead, the workers' results wait within the pipeline's window.
      EXPECT_LT(use[1].peak_blocks, 2 * WalkAheadLimit(kDecodeAheadBudget));
    }
  }
}

}  // namespace
}  // namespace tess
