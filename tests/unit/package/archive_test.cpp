// The archive stream: file records inside chunks, reassembled across chunk boundaries,
// and every way the stream can be inconsistent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/checksum.h"
#include "package/archive_chunk.h"
#include "package/archive_reader.h"
#include "package/byte_reader.h"
#include "package/file_record.h"
#include "package/package_result.h"
#include "package/streaming_archive_reader.h"

namespace tess {
namespace {

// Fills in the icon and the package option whatever the kind. A test can then tell a field that
// was left out of the stored body from one that was empty to begin with.
FileRecord Meta(const char* name, FileKind kind = FileKind::kAppFile, int32_t flags = 0) {
  FileRecord r;
  r.name = name;
  r.kind = kind;
  r.flags = flags;
  r.attributes = 0x21;
  r.date = {2024, 5, 17, 13, 45, 9};
  r.text = "1.2.3";
  r.shortcut_icon = "app.ico";
  r.shortcut_arguments = "/x";
  r.target = "%InstallDir%\\sub\\";
  r.shortcut_working_folder = "%InstallDir%";
  r.package_option = 7;
  return r;
}

// The body holds the name and other fields, then the content, and ends with the content's
// checksum. The content size is not passed back: readers have to be told it separately.
std::string Body(const FileRecord& r, const std::string& content) {
  String body = SerializeFileRecordBody(r, reinterpret_cast<const uint8_t*>(content.data()),
                                        static_cast<int32_t>(content.size()));
  return std::string(body.view());
}

// Puts the body's length in front as 4 bytes; the length does not count the prefix itself.
std::string Prefixed(const std::string& body) {
  std::string out(4, '\0');
  StoreU32(reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(body.size()));
  return out + body;
}

// Wraps bytes as one chunk behind an 8-byte head: the stored length at offset 0 and the checksum
// at offset 4. The tests below patch these offsets directly.
std::string Chunk(const std::string& stored) {
  String out;
  AppendArchiveChunk(reinterpret_cast<const uint8_t*>(stored.data()),
                     static_cast<int32_t>(stored.size()), &out);
  return std::string(out.view());
}

// Reads every record of an archive, each read whole unless the limit is lower (then
// its content is checked and dropped); returns the first failure or the Finish result.
int ReadAll(const std::string& archive, const Vector<int32_t>& sizes,
            std::vector<FileRecord>* records = nullptr, ArchiveReadOptions options = {},
            int32_t whole_record_limit = String::kAll) {
  // Supplies a decoder that refuses everything when the caller gave none.
  options.decode = options.decode ? options.decode : [](String&) { return false; };
  StreamingArchiveReader reader(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(),
                                sizes, options, whole_record_limit);
  // The sizes decide how many records are read, so leftover data in the archive surfaces in Finish
  // and not here.
  for (int32_t i = 0; i < sizes.Count(); ++i) {
    FileRecord r;
    if (int code = reader.Next(&r)) return code;
    // Called after each record, whether or not its content is still pending. The null sink drops
    // the bytes but they still pass the checks.
    if (int code = reader.ReadContent(nullptr)) return code;
    if (records) records->push_back(std::move(r));
  }
  return reader.Finish();
}

TEST(FileRecord, RoundTripsEveryFieldAndItsOptionalOnes) {
  // The kind and flags decide which optional fields are stored. Meta sets the icon and the option
  // 7 each time, so a row without them expects "" and 0 after parsing.
  struct Case {
    FileKind kind;
    int32_t flags;
    bool has_icon, has_option;
  } cases[] = {
      {FileKind::kAppFile, kDesktopShortcut, true, false},
      {FileKind::kStartupAppFile, kStartMenuShortcut | kKeepOnUninstall, true, false},
      {FileKind::kSystemFile, 0, false, false},
      {FileKind::kMsiPackage, kRemoveMsiOnUninstall, false, true},
  };
  for (const Case& c : cases) {
    FileRecord meta = Meta("bin\\tool.exe", c.kind, c.flags);
    std::string content = "MZ content bytes";
    FileRecord r;
    ASSERT_EQ(ParseFileRecord(String(Body(meta, content)), content.size(), &r), kPackageOk);
    EXPECT_EQ(r.name, "bin\\tool.exe");
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.attributes, 0x21);
    EXPECT_EQ(r.date, meta.date);
    EXPECT_EQ(r.text, "1.2.3");
    EXPECT_EQ(r.shortcut_icon, c.has_icon ? "app.ico" : "");
    EXPECT_EQ(r.shortcut_arguments, "/x");
    EXPECT_EQ(r.target, "%InstallDir%\\sub\\");
    EXPECT_EQ(r.shortcut_working_folder, "%InstallDir%");
    EXPECT_EQ(r.package_option, c.has_option ? 7 : 0);
    // The serialized body was a temporary that is gone by now, so the record has to keep the
    // content alive itself.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.content()), r.content_size), content);
  }
}

TEST(FileRecord, StoredKindsMapThroughTheTable) {
  for (int32_t stored : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    FileKind kind;
    EXPECT_TRUE(FileKindFromStored(stored, &kind)) << stored;
    EXPECT_EQ(static_cast<int32_t>(kind), stored);
  }
  // 2 and 3 are gaps inside the range, so a plain range check would not be enough.
  for (int32_t stored : {-1, 2, 3, 13, INT32_MIN, INT32_MAX}) {
    FileKind kind;
    EXPECT_FALSE(FileKindFromStored(stored, &kind)) << stored;
  }
  // The mode sits above the two lowest bits: 3 << 2 is mode 3. In the next line mode 6 reads as
  // kAlways, and the shortcut flag set beside it does not disturb the result.
  EXPECT_EQ(OverwriteModeOf(3 << 2), OverwriteMode::kOnlyIfAbsent);
  EXPECT_EQ(OverwriteModeOf(6 << 2 | kDesktopShortcut), OverwriteMode::kAlways);
}

TEST(FileRecord, BrokenBodiesGiveTheirCodes) {
  const std::string content = "12345";
  const std::string good = Body(Meta("a.txt"), content);
  auto with_kind = [&](int32_t kind) {
    std::string b = good;
    // The kind follows the name: "a.txt" takes 5 bytes and its NUL one more, which gives offset 6.
    StoreU32(reinterpret_cast<uint8_t*>(b.data()) + 6, static_cast<uint32_t>(kind));
    return b;
  };
  std::string bad_checksum = good;
  // The last byte of the body belongs to the checksum, so the content itself stays intact.
  bad_checksum.back() ^= 1;
  struct Case {
    const char* what;
    std::string body;
    // Passed apart from the body, so a row can claim a size the body does not have. With 6 instead
    // of 5 the content and checksum together need one byte more than there is; 0x40000001 is one
    // byte over 1 GiB.
    int32_t content_size;
    int result;
  } cases[] = {
      {"good", good, 5, kPackageOk},
      {"empty name", Body(Meta(""), content), 5, kCorruptEmptyFileName},
      {"kind 2", with_kind(2), 5, kCorruptFileKind},
      {"kind 3", with_kind(3), 5, kCorruptFileKind},
      {"kind -1", with_kind(-1), 5, kCorruptFileKind},
      {"kind 13", with_kind(13), 5, kCorruptFileKind},
      {"content checksum", bad_checksum, 5, kCorruptContentChecksum},
      {"content size negative", good, -1, kCorruptNegativeContentSize},
      {"content size above 1 GiB", good, 0x40000001, kCorruptContentTooLarge},
      {"content larger than the body", good, 6, kCorruptOutOfBounds},
      {"no NUL after the name", "abc", 0, kCorruptOutOfBounds},
      {"body ends inside the date", good.substr(0, 20), 5, kCorruptOutOfBounds},
      {"body ends before the checksum", good.substr(0, good.size() - 1), 5, kCorruptOutOfBounds},
  };
  for (const Case& c : cases) {
    FileRecord r;
    EXPECT_EQ(ParseFileRecord(String(c.body), c.content_size, &r), c.result) << c.what;
  }
}

TEST(ArchiveReading, ReassemblesRecordsAcrossChunks) {
  // Three records in one stream; the second spans three chunks, and chunk boundaries
  // never cut a 4-byte length prefix.
  std::string c0 = "first", c1(3000, 'x'), c2 = "";
  for (int i = 0; i < 3000; ++i) c1[i] = static_cast<char>('a' + i % 26);
  std::string r0 = Prefixed(Body(Meta("one.txt"), c0));
  std::string r1 = Prefixed(Body(Meta("two.bin"), c1));
  std::string r2 = Prefixed(Body(Meta("three.txt"), c2));
  // The second record is cut after 100 and 1100 bytes. Its first piece shares a chunk with the
  // whole first record, and its last piece shares one with the whole third.
  std::string archive =
      Chunk(r0 + r1.substr(0, 100)) + Chunk(r1.substr(100, 1000)) + Chunk(r1.substr(1100) + r2);
  Vector<int32_t> sizes = {5, 3000, 0};
  std::vector<FileRecord> records;
  ASSERT_EQ(ReadAll(archive, sizes, &records), kPackageOk);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].name, "two.bin");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(records[1].content()), 3000), c1);
  EXPECT_EQ(records[2].content_size, 0);

  // No files: an empty archive is consistent, any chunk is left over.
  EXPECT_EQ(ReadAll("", {}), kPackageOk);
  // With no record to read, the chunk is not even taken, so it counts as left in the archive and
  // not in the queue.
  EXPECT_EQ(ReadAll(Chunk(r0), {}), kCorruptArchiveLeftOver);
}

TEST(ArchiveReading, InconsistentStreamsGiveTheirCodes) {
  std::string r0 = Prefixed(Body(Meta("one.txt"), "12345"));
  std::string good = Chunk(r0);
  auto with_length = [&](int32_t length) {
    std::string a = good;
    StoreU32(reinterpret_cast<uint8_t*>(a.data()), static_cast<uint32_t>(length));
    return a;
  };
  std::string bad_checksum = good;
  // Byte 4 is the first byte of the checksum in the chunk head; the stored bytes stay as they
  // were.
  bad_checksum[4] ^= 1;
  // Cuts after two of the four prefix bytes. The reader does not join a prefix from two chunks, so
  // this gives an error although no byte is missing.
  std::string straddling = Chunk(r0.substr(0, 2)) + Chunk(r0.substr(2));
  // The record over three chunks, read piece by piece; the middle chunk spoilt.
  const std::string head = Chunk(r0.substr(0, 10)), tail = Chunk(r0.substr(20));
  // Takes the middle chunk by value and changes one byte of its head. At 0 this is the low byte of
  // the length 10, so 0 makes the length zero and 200 makes it run past the end. At 4 it is part
  // of the checksum.
  auto spread = [&](std::string middle, int at, uint8_t value) {
    middle[at] = static_cast<char>(value);
    return head + middle + tail;
  };
  const std::string middle = Chunk(r0.substr(10, 10));
  struct Case {
    const char* what;
    std::string archive;
    bool verify;
    // Two codes tell leftovers apart. Bytes behind the last record in a chunk already taken give
    // kCorruptQueueLeftOver, while an untouched chunk or a stray byte after the last one gives
    // kCorruptArchiveLeftOver.
    int result;
  } cases[] = {
      {"good", good, true, kPackageOk},
      {"chunk length 0", with_length(0), false, kCorruptChunkLength},
      {"chunk length negative", with_length(-8), false, kCorruptChunkLength},
      {"chunk runs past the end", with_length(static_cast<int32_t>(r0.size()) + 1), false,
       kCorruptChunkPastEnd},
      {"chunk head cut", good.substr(0, 6), false, kCorruptChunkPastEnd},
      {"archive ends inside a record", Chunk(r0.substr(0, 20)), false, kCorruptChunkPastEnd},
      {"length prefix straddles two chunks", straddling, false, kCorruptChunkPastEnd},
      {"checksum differs, verified", bad_checksum, true, kCorruptChunkChecksum},
      {"checksum differs, not verified", bad_checksum, false, kPackageOk},
      {"record over three chunks", head + middle + tail, true, kPackageOk},
      {"a later chunk of a record of length 0", spread(middle, 0, 0), false, kCorruptChunkLength},
      {"a later chunk of a record past the end", spread(middle, 0, 200), false,
       kCorruptChunkPastEnd},
      {"a later chunk of a record, checksum differs", spread(middle, 4, 0), true,
       kCorruptChunkChecksum},
      {"archive ends in a later chunk of a record", head + middle, false, kCorruptChunkPastEnd},
      {"bytes after a record in a later chunk", head + middle + Chunk(r0.substr(20) + "xy"), false,
       kCorruptQueueLeftOver},
      {"unread chunk after the last record", good + Chunk("more"), false, kCorruptArchiveLeftOver},
      {"bytes after the last record in its chunk", Chunk(r0 + "xy"), false, kCorruptQueueLeftOver},
      {"stray bytes after the last chunk", good + "z", false, kCorruptArchiveLeftOver},
  };
  for (const Case& c : cases) {
    ArchiveReadOptions options;
    // Without this check a wrong chunk checksum goes unnoticed, and the record still passes
    // because its own content checksum is right.
    options.verify_chunk_checksums = c.verify;
    // Read whole and streamed alike.
    for (int32_t limit : {String::kAll, 0})
      EXPECT_EQ(ReadAll(c.archive, {5}, nullptr, options, limit), c.result) << c.what << limit;
  }

  ArchiveReadOptions packed;
  packed.packed_chunks = true;
  packed.decode = [](String&) { return false; };
  // The chunk is intact, but a decoder that returns false makes it unusable.
  EXPECT_EQ(ReadAll(good, {5}, nullptr, packed), kCorruptChunkDecode);
  // A decoder's output is what the queue sees.
  packed.decode = [&](String& block) {
    // The decoder replaces the block in place, so the stored word "anything" plays no part in what
    // is parsed.
    block = String(r0);
    return true;
  };
  EXPECT_EQ(ReadAll(Chunk("anything"), {5}, nullptr, packed), kPackageOk);

  // A chunk larger than the reader holds is refused like one that does not decode, once
  // its checksum has been checked.
  ArchiveReadOptions small;
  // One byte less than the chunk stores, which is just enough to have it refused.
  small.max_chunk = static_cast<int64_t>(r0.size()) - 1;
  EXPECT_EQ(ReadAll(good, {5}, nullptr, small), kCorruptChunkDecode);
  small.verify_chunk_checksums = true;
  // Both faults are present here, and the checksum's code wins because it is checked before the
  // size.
  EXPECT_EQ(ReadAll(bad_checksum, {5}, nullptr, small), kCorruptChunkChecksum);
  // The limit is inclusive: a chunk of exactly this size is still read.
  small.max_chunk = static_cast<int64_t>(r0.size());
  EXPECT_EQ(ReadAll(good, {5}, nullptr, small), kPackageOk);
}

}  // namespace
}  // namespace tess
