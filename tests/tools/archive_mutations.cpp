#include "tests/tools/archive_mutations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/checksum.h"
#include "package/archive_chunk.h"
#include "package/byte_reader.h"

namespace tess {
namespace {

constexpr int kPackedChunksBit = 5;
// kind, flags, attributes and the six date fields: the fixed-width fields between a
// record's name and its text.
constexpr int64_t kFixedFieldsSize = 4 * 9;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "tess-mutate: %s\n", message.c_str());
  std::exit(2);
}

struct Chunk {
  int64_t head;  // file position of the chunk head
  int32_t length;
  int64_t stored() const { return head + kChunkHeadSize; }
};

class ArchiveEdit {
 public:
  ArchiveEdit(std::string& f, int64_t start, int64_t size, int64_t checksum_field)
      : f_(f), start_(start), size_(size), checksum_field_(checksum_field) {
    if (start < 0 || size < 0 || start + size > static_cast<int64_t>(f.size()))
      Die("the archive lies outside the file");
    for (int64_t pos = start; pos < start + size;) {
      if (pos + kChunkHeadSize > start + size) Die("the archive ends inside a chunk head");
      int32_t length = static_cast<int32_t>(LoadU32(Byte(pos)));
      if (length < 1 || length > start + size - pos - kChunkHeadSize)
        Die("the archive is broken already");
      chunks_.push_back({pos, length});
      pos += kChunkHeadSize + length;
    }
    if (chunks_.empty()) Die("the archive has no chunk");
  }

  const Chunk& first() const { return chunks_.front(); }
  const Chunk& last() const { return chunks_.back(); }
  uint8_t* Byte(int64_t pos) { return reinterpret_cast<uint8_t*>(f_.data()) + pos; }

  // The length prefix of the first record, which must lie wholly in the first chunk.
  int64_t FirstRecord() { return WholeRecordIn(first(), first().stored()); }

  // The length prefix of the last of record_count records, which must lie wholly in the
  // last chunk. The record stream is the plain chunks' stored bytes end to end.
  int64_t LastRecord(int32_t record_count) {
    int64_t stream_pos = 0, last_record = -1;
    for (int32_t i = 0; i < record_count; ++i) {
      last_record = stream_pos;
      stream_pos += 4 + static_cast<int64_t>(LoadU32(Byte(FilePosition(stream_pos))));
    }
    if (last_record < 0) Die("the archive has no record");
    int64_t pos = FilePosition(last_record);
    if (pos < last().stored()) Die("the last record does not start in the last chunk");
    return WholeRecordIn(last(), pos);
  }

  // Writes the chunk's head: its length and the checksum of that many stored bytes.
  void SetChunk(const Chunk& chunk, int32_t length) {
    StoreU32(Byte(chunk.head), static_cast<uint32_t>(length));
    StoreU32(Byte(chunk.head + 4), PackageChecksum(Byte(chunk.stored()), length));
  }
  void FixChunk(const Chunk& chunk) { SetChunk(chunk, chunk.length); }
  void FixArchive() { StoreU32(Byte(checksum_field_), PackageChecksum(Byte(start_), size_)); }

 private:
  int64_t WholeRecordIn(const Chunk& chunk, int64_t pos) {
    int64_t body = static_cast<int32_t>(LoadU32(Byte(pos)));
    if (body < 1 || pos + 4 + body > chunk.stored() + chunk.length)
      Die("the record does not lie wholly in its chunk (build at level store, small files)");
    return pos;
  }
  // The file position of a 4-byte length prefix at stream_pos.
  int64_t FilePosition(int64_t stream_pos) const {
    for (const Chunk& c : chunks_) {
      if (stream_pos + 4 <= c.length) return c.stored() + stream_pos;
      stream_pos -= c.length;
    }
    Die("the record stream ends early");
  }

  std::string& f_;
  int64_t start_, size_, checksum_field_;
  std::vector<Chunk> chunks_;
};

int64_t NameLength(const std::string& f, int64_t name) {
  const void* end = std::memchr(f.data() + name, 0, f.size() - name);
  if (!end) Die("the record's name has no end");
  return static_cast<const char*>(end) - (f.data() + name);
}

// Removes count bytes from the end of the name of the record at `record` (plain bytes in
// one chunk), moving the rest of its body up; the count bytes after the shortened body
// are the caller's to fill.
void ShortenName(std::string& f, int64_t record, int32_t count) {
  int32_t body = static_cast<int32_t>(LoadU32(reinterpret_cast<uint8_t*>(f.data()) + record));
  int64_t name = record + 4;
  int64_t length = NameLength(f, name);
  if (length <= count) Die("the last record's name is too short for this edit");
  f.erase(name + length - count, count);
  f.insert(record + 4 + body - count, count, '\0');
  StoreU32(reinterpret_cast<uint8_t*>(f.data()) + record, static_cast<uint32_t>(body - count));
}

}  // namespace

bool IsArchiveMutation(const std::string& field) {
  for (const char* name : {"chunk-byte", "chunk-output-size", "record-kind", "record-empty-name",
                           "record-length", "content-checksum", "trailing-bytes", "extra-chunk"}) {
    if (field == name) return true;
  }
  return false;
}

void MutateArchive(std::string& f, const builder::InstallerReport& report, int64_t archive_start,
                   int64_t archive_checksum_field, const std::string& field, const char* value) {
  ArchiveEdit edit(f, archive_start, report.header.ArchiveSize, archive_checksum_field);
  const bool packed = (report.setup.ProductFlags >> kPackedChunksBit) & 1;
  if (field == "chunk-byte") {
    *edit.Byte(edit.first().stored() + edit.first().length / 2) ^= 0x5A;
  } else if (field == "chunk-output-size") {
    // The decoder then cannot produce exactly the announced size: with more, the stream
    // ends early; with less (VALUE -1), it runs on past it.
    if (!packed) Die("the chunks are not packed");
    uint8_t* size = edit.Byte(edit.first().stored() + 4);
    StoreU32(size, LoadU32(size) + static_cast<uint32_t>(value ? std::atoi(value) : 1));
    edit.FixChunk(edit.first());
  } else if (packed) {
    Die(field + " needs plain chunks (build at level store)");
  } else if (field == "trailing-bytes") {
    const Chunk last = edit.last();
    ShortenName(f, edit.LastRecord(report.header.FileCount), 1);
    *edit.Byte(last.stored() + last.length - 1) = 0x5A;
    edit.FixChunk(last);
  } else if (field == "extra-chunk") {
    // Nine bytes of the last record become the head and the one stored byte of a chunk
    // that no record needs.
    const Chunk last = edit.last();
    ShortenName(f, edit.LastRecord(report.header.FileCount), kChunkHeadSize + 1);
    edit.SetChunk(last, last.length - kChunkHeadSize - 1);
    Chunk extra{last.stored() + last.length - kChunkHeadSize - 1, 1};
    *edit.Byte(extra.stored()) = 0x5A;
    edit.FixChunk(extra);
  } else {
    const int64_t record = edit.FirstRecord();
    const int32_t body = static_cast<int32_t>(LoadU32(edit.Byte(record)));
    const int64_t name = record + 4;
    const int64_t name_length = NameLength(f, name);
    const int64_t kind = name + name_length + 1;
    if (field == "record-kind") {
      if (!value) Die("record-kind needs a value");
      StoreU32(edit.Byte(kind), static_cast<uint32_t>(std::strtol(value, nullptr, 0)));
    } else if (field == "record-length") {
      if (!value) Die("record-length needs a value");
      StoreU32(edit.Byte(record), static_cast<uint32_t>(std::strtoll(value, nullptr, 0)));
    } else if (field == "content-checksum") {
      *edit.Byte(record + 4 + body - 4) ^= 0x01;
    } else {  // record-empty-name
      // name NUL fixed-fields text NUL  ->  NUL fixed-fields name text NUL: the same
      // bytes, so every later field still lies where the reader expects it.
      std::string chars = f.substr(name, name_length);
      std::string fixed = f.substr(kind, kFixedFieldsSize);
      f.replace(name, 1 + kFixedFieldsSize + name_length, std::string(1, '\0') + fixed + chars);
    }
    edit.FixChunk(edit.first());
  }
  edit.FixArchive();
}

}  // namespace tess
