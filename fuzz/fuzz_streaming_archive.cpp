// Reads arbitrary bytes as archive data with the engine's streaming archive reader, and
// checks it against itself: every record read whole (the usual limit) and every record
// streamed, the second through the file form of the archive, must give the same
// records, the same contents and the same code.
//
// Input: one option byte (bit 0 packed chunks, bit 1 verified chunk checksums), one
// record count (low 4 bits), three bytes per content size, then the archive data.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/containers.h"
#include "core/string.h"
#include "package/archive_reader.h"
#include "package/archive_view.h"
#include "package/byte_source.h"
#include "package/package_result.h"
#include "package/packed_block.h"
#include "package/streaming_archive_reader.h"

namespace {

// Small chunks keep a packed chunk that expands a few bytes into many cheap.
constexpr int64_t kFuzzMaxChunk = 64 << 10;

class Collect : public tess::ContentSink {
 public:
  void Write(const uint8_t* bytes, int32_t count) override {
    text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
  }
  std::string text;
};

struct Outcome {
  int code = tess::kPackageOk;
  std::vector<std::string> records;  // every field and the content, one text per record
};

std::string Describe(const tess::FileRecord& r, const std::string& content) {
  std::string out = r.name.str() + '|' + r.text.str() + '|' + r.shortcut_icon.str() + '|' +
                    r.shortcut_arguments.str() + '|' + r.target.str() + '|' +
                    r.shortcut_working_folder.str() + '|';
  for (int32_t v :
       {static_cast<int32_t>(r.kind), r.flags, r.attributes, r.date.year, r.date.month, r.date.day,
        r.date.hour, r.date.minute, r.date.second, r.package_option, r.content_size})
    out += std::to_string(v) + ',';
  return out + content;
}

Outcome ReadAll(tess::StreamingArchiveReader& reader) {
  Outcome out;
  for (int32_t i = 0; i < reader.record_count(); ++i) {
    tess::FileRecord record;
    if ((out.code = reader.Next(&record))) return out;
    std::string content;
    if (reader.content_pending()) {
      Collect sink;
      if ((out.code = reader.ReadContent(&sink))) return out;
      content = sink.text;
    } else {
      content.assign(reinterpret_cast<const char*>(record.content()),
                     static_cast<size_t>(record.content_size));
    }
    out.records.push_back(Describe(record, content));
  }
  out.code = reader.Finish();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (16u << 10)) return 0;
  const uint8_t flags = data[0];
  const int count = data[1] & 15;
  size_t at = 2;
  tess::Vector<int32_t> sizes;
  for (int i = 0; i < count; ++i) {
    if (size - at < 3) return 0;
    sizes.Add(static_cast<int32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)));
    at += 3;
  }
  const uint8_t* archive = data + at;
  const int64_t length = static_cast<int64_t>(size - at);

  tess::ArchiveReadOptions options;
  options.packed_chunks = flags & 1;
  options.verify_chunk_checksums = flags & 2;
  options.max_chunk = kFuzzMaxChunk;

  tess::StreamingArchiveReader usual(archive, length, sizes, options);
  const Outcome whole = ReadAll(usual);

  tess::MemoryByteSource file(archive, length);
  tess::StreamingArchiveReader streaming(tess::FileArchiveView(file, 0, length), sizes, options, 0);
  const Outcome streamed = ReadAll(streaming);

  if (whole.code != streamed.code || whole.records != streamed.records) std::abort();
  return 0;
}
