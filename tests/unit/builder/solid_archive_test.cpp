// The max level's solid archives: written by the builder, read back by the engine's
// readers, one chunk at a time and decoded ahead on threads, intact and damaged.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "builder/encode/archive_writer.h"
#include "core/checksum.h"
#include "package/archive_reader.h"
#include "package/byte_reader.h"
#include "package/chunk_pipeline.h"
#include "package/package_result.h"
#include "package/packed_block.h"
#include "package/solid_chunk.h"
#include "package/streaming_archive_reader.h"

namespace tess::builder {
namespace {

// Files that compress well across each other, as a product's binaries do.
std::vector<ArchiveEntry> Entries(int count) {
  std::vector<ArchiveEntry> entries(count);
  uint32_t seed = 12345;
  std::string common;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245 + 12345;
    common += static_cast<char>(seed >> 24);
  }
  for (int i = 0; i < count; ++i) {
    // Each file a family of its own, so that groups may begin at any of them.
    entries[i].record.name = String::Format("dir\\file%dx.bin", i);
    std::string own;
    for (int k = 0; k < 1500; ++k) {
      seed = seed * 1103515245 + 12345;
      own += static_cast<char>(seed >> 24);
    }
    entries[i].content = common.substr(0, 1000 + 97 * i) + own + common.substr(i);
  }
  return entries;
}

struct Archive {
  String data;
  Vector<int32_t> sizes;
  std::vector<std::string> contents;
};

Archive Build(int files, int groups, int64_t chunk) {
  std::vector<ArchiveEntry> entries = Entries(files);
  ArchiveOptions options;
  options.storage = ChunkStorage::kMax;
  options.chunk_size = chunk;
  options.solid.groups = groups;
  ArchiveOutput out = WriteArchive(entries, options, nullptr);
  Archive a;
  a.data = String(out.data.data(), static_cast<int32_t>(out.data.size()));
  for (int32_t s : out.content_sizes) a.sizes.Add(s);
  for (const ArchiveEntry& e : entries) a.contents.push_back(e.content);
  return a;
}

ArchiveReadOptions Options(bool ahead, bool verify) {
  ArchiveReadOptions o;
  o.packed_chunks = true;
  o.verify_chunk_checksums = verify;
  o.decode_ahead = ahead;
  return o;
}

// Reads every record, then finishes: the first code other than kPackageOk, or 0.
int ReadAll(const Archive& a, bool ahead, bool verify, std::vector<std::string>* got = nullptr) {
  StreamingArchiveReader reader(a.data.bytes(), a.data.length(), a.sizes, Options(ahead, verify));
  for (int32_t i = 0; i < reader.record_count(); ++i) {
    FileRecord record;
    if (int code = reader.Next(&record)) return code;
    if (got)
      got->emplace_back(reinterpret_cast<const char*>(record.content()), record.content_size);
  }
  return reader.Finish();
}

// The chunks' offsets in the archive.
std::vector<int64_t> ChunkOffsets(const String& data) {
  std::vector<int64_t> at;
  for (int64_t p = 0; p < data.length(); p += kChunkHeadSize + LoadU32(data.bytes() + p))
    at.push_back(p);
  return at;
}

void Reseal(String& data, int64_t chunk) {
  int32_t length = static_cast<int32_t>(LoadU32(data.bytes() + chunk));
  StoreU32(reinterpret_cast<uint8_t*>(data.data()) + chunk + 4,
           PackageChecksum(data.bytes() + chunk + kChunkHeadSize, length));
}

TEST(SolidArchive, RoundTripsInGroupsAndChunks) {
  struct Case {
    int files, groups;
    int64_t chunk;
  } cases[] = {
      {1, 1, 16 << 20},  // one chunk, one group
      {40, 1, 2000},     // a stream over many chunks; records cross chunks
      {40, 3, 2000},     // three groups, each its own stream
      {0, 1, 2000},      // no files at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.files << " files, " << c.groups << " groups");
    Archive a = Build(c.files, c.groups, c.chunk);
    std::vector<int64_t> chunks = ChunkOffsets(a.data);
    if (c.files > 1) {
      EXPECT_GT(chunks.size(), static_cast<size_t>(c.groups));
    }
    std::set<int> groups;
    for (int64_t at : chunks) groups.insert(a.data.bytes()[at + kChunkHeadSize + 8]);
    if (c.files) {
      EXPECT_EQ(groups.size(), static_cast<size_t>(c.groups));
    }
    for (bool ahead : {false, true}) {
      std::vector<std::string> got;
      EXPECT_EQ(ReadAll(a, ahead, true, &got), kPackageOk) << ahead;
      EXPECT_EQ(got, a.contents) << ahead;
    }
    // Every record read whole reads the same.
    StreamingArchiveReader whole(a.data.bytes(), a.data.length(), a.sizes, Options(false, true),
                                 String::kAll);
    for (int32_t i = 0; i < whole.record_count(); ++i) {
      FileRecord record;
      ASSERT_EQ(whole.Next(&record), kPackageOk);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.content()), record.content_size),
                a.contents[i]);
    }
    EXPECT_EQ(whole.Finish(), kPackageOk);
  }
}

TEST(SolidArchive, TodaysDecoderReportsASolidChunkAsOneThatDoesNotDecode) {
  Archive a = Build(5, 1, 16 << 20);
  ArchiveReadOptions packed_only = Options(false, true);
  packed_only.decode = [](String& block) { return DecodePackedBlock(block, kMaxDecodedChunk); };
  StreamingArchiveReader reader(a.data.bytes(), a.data.length(), a.sizes, packed_only);
  FileRecord record;
  EXPECT_EQ(reader.Next(&record), kCorruptChunkDecode);
}

// Damage, read one chunk at a time and ahead on threads: the same chunk code both
// ways, never a hang or a crash.
TEST(SolidArchive, DamagedStreamsEndWithTheChunkCodes) {
  const Archive good = Build(40, 2, 2000);
  const std::vector<int64_t> chunks = ChunkOffsets(good.data);
  ASSERT_GE(chunks.size(), 6u);
  const int64_t second = chunks[1];  // a middle chunk of group 0
  const int64_t stored = second + kChunkHeadSize;
  auto byte = [](String& d, int64_t at) -> uint8_t& {
    return reinterpret_cast<uint8_t&>(d.data()[at]);
  };
  auto add_size = [&](String& d, int delta) {
    StoreU32(reinterpret_cast<uint8_t*>(d.data()) + stored + 4,
             LoadU32(d.bytes() + stored + 4) + delta);
  };
  // The group-1 start: the first chunk whose group byte is 1.
  int64_t group1 = 0;
  for (int64_t at : chunks)
    if (!group1 && good.data.bytes()[at + kChunkHeadSize + 8] == 1) group1 = at;
  ASSERT_NE(group1, 0);

  struct Case {
    const char* what;
    std::function<void(String&)> damage;
    bool reseal;  // recompute the chunk checksum, so that only decoding can tell
    int code;     // with checksums verified
    int unverified_code;
  } cases[] = {
      {"flipped stream byte", [&](String& d) { byte(d, stored + 40) ^= 0x5A; }, false,
       kCorruptChunkChecksum, kCorruptChunkDecode},
      {"flipped stream byte, resealed", [&](String& d) { byte(d, stored + 40) ^= 0x5A; }, true,
       kCorruptChunkDecode, kCorruptChunkDecode},
      {"stream ends early: output size one more", [&](String& d) { add_size(d, 1); }, true,
       kCorruptChunkDecode, kCorruptChunkDecode},
      {"stream runs long: output size one less", [&](String& d) { add_size(d, -1); }, true,
       kCorruptChunkDecode, kCorruptChunkDecode},
      {"middle chunk marked last", [&](String& d) { byte(d, stored + 9) |= kSolidLast; }, true,
       kCorruptChunkDecode, kCorruptChunkDecode},
      {"unknown flag", [&](String& d) { byte(d, stored + 9) |= 0x80; }, true, kCorruptChunkDecode,
       kCorruptChunkDecode},
      {"unknown chunk kind", [&](String& d) { byte(d, stored) ^= 1; }, true, kCorruptChunkDecode,
       kCorruptChunkDecode},
      {"group 1 starts early", [&](String& d) { byte(d, stored + 8) = 1; }, true,
       kCorruptChunkDecode, kCorruptChunkDecode},
      {"group 1 without its first chunk",
       [&](String& d) { byte(d, group1 + kChunkHeadSize + 9) &= ~kSolidFirst; }, true,
       kCorruptChunkDecode, kCorruptChunkDecode},
      {"dictionary too large",
       [&](String& d) { byte(d, chunks[0] + kChunkHeadSize + kSolidChunkHeadSize + 4) = 0x7F; },
       true, kCorruptChunkDecode, kCorruptChunkDecode},
      {"stream truncated", [&](String& d) { d.SetLength(static_cast<int32_t>(stored + 100)); },
       false, kCorruptChunkPastEnd, kCorruptChunkPastEnd},
      {"last chunk dropped", [&](String& d) { d.SetLength(static_cast<int32_t>(chunks.back())); },
       false, kCorruptChunkPastEnd, kCorruptChunkPastEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Archive bad = good;
    c.damage(bad.data);
    if (c.reseal) {
      for (int64_t at : ChunkOffsets(bad.data)) Reseal(bad.data, at);
    }
    for (bool ahead : {false, true}) {
      EXPECT_EQ(ReadAll(bad, ahead, true), c.code) << "ahead " << ahead;
      EXPECT_EQ(ReadAll(bad, ahead, false), c.unverified_code) << "ahead " << ahead;
    }
  }
}

TEST(SolidArchive, DecodingAheadStaysWithinItsBudgetAndItsLiveGroups) {
  const Archive a = Build(40, 4, 2000);
  ArchiveView view;
  view.data = a.data.bytes();
  view.length = a.data.length();
  int64_t expected = 0;
  for (int32_t s : a.sizes) expected += s;
  // A budget of one byte: every lane holds one chunk at most, and all still arrives.
  for (int64_t budget : {int64_t{1}, kDecodeAheadBudget}) {
    SCOPED_TRACE(budget);
    ChunkPipeline pipeline(view, Options(true, true), true, budget);
    int64_t position = 0, total = 0;
    while (position < view.length) {
      String bytes;
      int64_t end = 0;
      ASSERT_EQ(pipeline.Take(position, &bytes, &end), kPackageOk);
      total += bytes.length();
      position = end;
    }
    EXPECT_GT(total, expected);  // the contents and their record fields
    EXPECT_EQ(pipeline.threads(), 4);
    EXPECT_TRUE(pipeline.Complete());
    // Four groups, never more than two of them (and their dictionaries) at once.
    EXPECT_GE(pipeline.peak_live_groups(), 1);
    EXPECT_LE(pipeline.peak_live_groups(), kMaxLiveGroups);
  }
}

}  // namespace
}  // namespace tess::builder
