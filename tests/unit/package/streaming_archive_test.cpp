#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/checksum.h"
#include "core/memory.h"
#include "package/package_result.h"
#include "package/streaming_archive_reader.h"
#include "tests/support/fatal_catcher.h"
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

// While it lives, a String block above 64 MiB cannot be had, as in the 32-bit engine
// whose address space is nearly full: a reader that sizes a buffer by a corrupt length
// fails with an exception instead of a code.
class SmallAddressSpace {
 public:
  SmallAddressSpace() {
    SetBlockAllocatorForTesting([](void* block, size_t size) -> void* {
      return size > (64u << 20) ? nullptr : std::realloc(block, size);
    });
  }
  ~SmallAddressSpace() { SetBlockAllocatorForTesting(nullptr); }
  SmallAddressSpace(const SmallAddressSpace&) = delete;
  SmallAddressSpace& operator=(const SmallAddressSpace&) = delete;
};

// The first failure, or the Finish result, of reading every record (contents drained);
// -1000 when the reader ran out of memory.
int ReadEvery(StreamingArchiveReader& reader) {
  int code = 0;
  const std::string stop = testing::FatalTextOf([&] {
    for (int32_t i = 0; i < reader.record_count(); ++i) {
      FileRecord r;
      if ((code = reader.Next(&r))) return;
      if ((code = reader.ReadContent(nullptr))) return;
    }
    code = reader.Finish();
  });
  return stop == "(no stop)" ? code : -1000;
}

// The codes of the streaming reader with every record read whole, with its usual limit
// and with every record streamed.
std::vector<int> Codes(const String& archive, const Vector<int32_t>& sizes) {
  SmallAddressSpace small;
  StreamingArchiveReader whole(archive.bytes(), archive.length(), sizes, {}, String::kAll);
  StreamingArchiveReader usual(archive.bytes(), archive.length(), sizes, {});
  StreamingArchiveReader streamed(archive.bytes(), archive.length(), sizes, {}, 0);
  return {ReadEvery(whole), ReadEvery(usual), ReadEvery(streamed)};
}

void SetU32(String& bytes, int64_t at, uint32_t value) {
  StoreU32(reinterpret_cast<uint8_t*>(bytes.data()) + at, value);
}

TEST(StreamingArchiveReader, HostileRecordLengthsGiveTheWholeReadersCode) {
  // One record "f0" with content "12345" in one chunk; its length prefix follows the
  // chunk head.
  const testing::TestArchive good = Build({"12345"}, 1 << 20);
  const int64_t prefix = kChunkHeadSize;
  const uint32_t body = LoadU32(good.data.bytes() + prefix);
  struct Case {
    const char* what;
    uint32_t length;
    int result;
  } cases[] = {
      {"the good record", body, kPackageOk},
      // Lengths the archive cannot hold: the chunk that should carry the rest is missing.
      {"length INT32_MAX", 0x7FFFFFFF, kCorruptChunkPastEnd},
      {"length just below the String limit", 0x7FFFF7FF, kCorruptChunkPastEnd},
      {"length 1 GiB and a bit", 0x40000010, kCorruptChunkPastEnd},
      {"length 5 MiB", 5 << 20, kCorruptChunkPastEnd},
      // A negative length is never a record: the archive ends before one is found.
      {"length -1", 0xFFFFFFFF, kCorruptChunkPastEnd},
      {"length INT32_MIN", 0x80000000, kCorruptChunkPastEnd},
      // The body is shorter than its fields, content and checksum.
      {"length 20", 20, kCorruptOutOfBounds},
  };
  for (const Case& c : cases) {
    String archive = good.data;
    SetU32(archive, prefix, c.length);
    EXPECT_EQ(Codes(archive, good.sizes), std::vector<int>(3, c.result)) << c.what;
  }
}

TEST(StreamingArchiveReader, AStreamedRecordReportsLikeARecordReadWhole) {
  // A streamed record's fields are read before the rest of its body: a fault in them
  // still yields to a body that the archive cannot complete, and fields are read as far
  // as the body goes even when the content cannot fit after them, as in a record read
  // whole.
  FileRecord good;
  good.name = "g";
  FileRecord bad_kind;
  bad_kind.name = "k";
  bad_kind.kind = static_cast<FileKind>(2);
  FileRecord empty_name;
  struct Case {
    const char* what;
    FileRecord record;
    int64_t cut;           // bytes cut from the end of the archive (its last chunk)
    int32_t more_content;  // added to the record's content size
    int result;
  } cases[] = {
      {"good", good, 0, 0, kPackageOk},
      {"content larger than the body", good, 0, 40, kCorruptOutOfBounds},
      {"invalid kind", bad_kind, 0, 0, kCorruptFileKind},
      {"invalid kind, body cut", bad_kind, 10, 0, kCorruptChunkPastEnd},
      {"invalid kind, content larger than the body", bad_kind, 0, 40, kCorruptFileKind},
      {"empty name", empty_name, 0, 0, kCorruptEmptyFileName},
      {"empty name, body cut", empty_name, 10, 0, kCorruptChunkPastEnd},
  };
  for (const Case& c : cases) {
    testing::TestArchive a = testing::MakeArchive({{c.record, std::string(3000, 'c')}}, 500);
    a.sizes[0] += c.more_content;
    String archive = a.data;
    // The last chunk loses its end, its head says so.
    const int64_t last = a.chunk_offsets.back();
    const int32_t stored = static_cast<int32_t>(archive.length() - last - kChunkHeadSize - c.cut);
    archive.SetLength(static_cast<int32_t>(archive.length() - c.cut));
    SetU32(archive, last, static_cast<uint32_t>(stored));
    EXPECT_EQ(Codes(archive, a.sizes), std::vector<int>(3, c.result)) << c.what;
  }
}

TEST(StreamingArchiveReader, ARecordThatCanNeverBeTakenDoesNotHoldTheArchive) {
  // A negative length, or a front chunk left with fewer than 4 bytes, can never become a
  // record: every later chunk is still read and checked, but none is kept.
  for (const std::string& head : {std::string("\xFF\xFF\xFF\xFF", 4), std::string("ab")}) {
    String archive;
    AppendArchiveChunk(reinterpret_cast<const uint8_t*>(head.data()),
                       static_cast<int32_t>(head.size()), &archive);
    const std::string filler(1000, 'f');
    for (int i = 0; i < 50; ++i)
      AppendArchiveChunk(reinterpret_cast<const uint8_t*>(filler.data()), 1000, &archive);
    const Vector<int32_t> sizes = {5};
    StreamingArchiveReader reader(archive.bytes(), archive.length(), sizes, {});
    EXPECT_EQ(ReadEvery(reader), kCorruptChunkPastEnd);
    EXPECT_LE(reader.peak_queued(), 2000);
    EXPECT_EQ(reader.chunks_read(), 51);
    // A broken chunk on the way is still found.
    String broken = archive;
    SetU32(broken, archive.length() - 1000 - kChunkHeadSize, 0);
    StreamingArchiveReader again(broken.bytes(), broken.length(), sizes, {});
    EXPECT_EQ(ReadEvery(again), kCorruptChunkLength);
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
