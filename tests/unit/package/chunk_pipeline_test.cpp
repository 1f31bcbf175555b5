// The chunk pipeline against archives of very many tiny chunks: it walks them a window at
// a time, so its memory stays bounded, and still ends with the code of the chunk that
// breaks the walk.
#include "package/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/string.h"
#include "package/archive_chunk.h"
#include "package/byte_reader.h"
#include "package/package_result.h"
#include "package/solid_chunk.h"

namespace tess {
namespace {

// Far more than the walk may hold ahead at a budget of 1 MiB.
constexpr int kTinyChunks = 3000;
constexpr int64_t kBudget = 1 << 20;

ArchiveView View(const String& archive) {
  ArchiveView view;
  view.data = archive.bytes();
  view.length = archive.length();
  return view;
}

// Takes every chunk in order: the first code other than kPackageOk (0 when all are
// taken), with the number of chunks taken.
int TakeAll(ChunkPipeline& pipeline, int64_t length, int* taken) {
  int64_t position = 0;
  *taken = 0;
  while (position < length) {
    String bytes;
    int64_t end = 0;
    if (int code = pipeline.Take(position, &bytes, &end)) return code;
    position = end;
    ++*taken;
  }
  return kPackageOk;
}

TEST(ChunkPipeline, TinyPlainChunksAreWalkedAWindowAtATime) {
  ASSERT_LT(2 * WalkAheadLimit(kBudget), kTinyChunks);  // the fixture passes it
  // One-byte plain chunks, then a tail that breaks the walk.
  String body;
  for (int i = 0; i < kTinyChunks; ++i) {
    const uint8_t byte = static_cast<uint8_t>(i);
    AppendArchiveChunk(&byte, 1, &body);
  }
  struct Case {
    const char* what;
    uint32_t tail_length;  // the length field of the last chunk head
    int code;
  } cases[] = {
      {"a zero length", 0, kCorruptChunkLength},
      {"a chunk past the end", 1000, kCorruptChunkPastEnd},
  };
  for (const Case& c : cases) {
    String archive = body;
    uint8_t head[kChunkHeadSize + 1] = {};
    StoreU32(head, c.tail_length);
    archive.Append(reinterpret_cast<const char*>(head), sizeof head);
    for (bool threaded : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << ", threaded " << threaded);
      ChunkPipeline pipeline(View(archive), ArchiveReadOptions{}, threaded, kBudget);
      int taken = 0;
      EXPECT_EQ(TakeAll(pipeline, archive.length(), &taken), c.code);
      EXPECT_EQ(taken, kTinyChunks);
      EXPECT_LE(pipeline.peak_entries(), WalkAheadLimit(kBudget) + 1);
    }
  }
}

TEST(ChunkPipeline, TinySolidChunksAreWalkedAWindowAtATimeOnTheirLane) {
  // A solid group whose chunks each hold no stream bytes and decode to nothing, and
  // whose last chunk never comes: every chunk is taken, the group stays open.
  String archive;
  uint8_t first[kSolidChunkHeadSize + kSolidPropertiesSize] = {};
  StoreU32(first, kSolidChunkMagic);
  first[9] = kSolidFirst;
  first[kSolidChunkHeadSize] = 0x5D;  // lc 3, lp 0, pb 2
  StoreU32(first + kSolidChunkHeadSize + 1, 4096);
  AppendArchiveChunk(first, sizeof first, &archive);
  uint8_t next[kSolidChunkHeadSize] = {};
  StoreU32(next, kSolidChunkMagic);
  for (int i = 1; i < kTinyChunks; ++i) AppendArchiveChunk(next, sizeof next, &archive);
  ArchiveReadOptions options;
  options.packed_chunks = true;
  options.verify_chunk_checksums = true;
  for (int64_t budget : {int64_t{1}, kBudget}) {
    for (bool threaded : {false, true}) {
      SCOPED_TRACE(testing::Message() << "budget " << budget << ", threaded " << threaded);
      ChunkPipeline pipeline(View(archive), options, threaded, budget);
      int taken = 0;
      EXPECT_EQ(TakeAll(pipeline, archive.length(), &taken), kPackageOk);
      EXPECT_EQ(taken, kTinyChunks);
      EXPECT_FALSE(pipeline.Complete());
      EXPECT_EQ(pipeline.threads(), threaded ? 1 : 0);
      EXPECT_LE(pipeline.peak_entries(), WalkAheadLimit(budget) + 1);
    }
  }
}

}  // namespace
}  // namespace tess
