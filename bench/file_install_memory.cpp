// Peak memory of file installation: installs a product of one large file and many small
// ones from an archive mapped from disk, as the engine maps its own package, and prints
// the peak resident set and the exact peak of heap memory during the installation.
//
//   file_install_memory <scratch folder> [large MiB = 1024] [small files = 5000]
//                       [chunk KiB = 4096]
//
// The archive's mapped pages are file-backed: the system counts those it touches in the
// resident set and may drop them at any time. The heap is what the installer itself
// holds: chunk buffers and record copies.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "install/install_files.h"
#include "package/byte_reader.h"
#include "system/host_file_system.h"

// Every heap allocation is counted, so the peak is exact rather than sampled.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
std::atomic<int64_t> g_heap{0};
std::atomic<int64_t> g_heap_peak{0};
void Count(int64_t delta) {
  int64_t now = g_heap += delta;
  int64_t peak = g_heap_peak;
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace

extern "C" void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  if (p) Count(static_cast<int64_t>(malloc_usable_size(p)));
  return p;
}
extern "C" void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  if (p) Count(static_cast<int64_t>(malloc_usable_size(p)));
  return p;
}
extern "C" void* realloc(void* old, size_t n) {
  int64_t before = old ? static_cast<int64_t>(malloc_usable_size(old)) : 0;
  void* p = __libc_realloc(old, n);
  if (p) Count(static_cast<int64_t>(malloc_usable_size(p)) - before);
  return p;
}
extern "C" void free(void* p) {
  if (p) Count(-static_cast<int64_t>(malloc_usable_size(p)));
  __libc_free(p);
}

namespace {

using namespace tess;

long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

// Writes the record stream into chunks of chunk_size stored bytes, never cutting a
// length prefix.
class ChunkFileWriter {
 public:
  ChunkFileWriter(const std::string& path, size_t chunk_size)
      : out_(path, std::ios::binary), chunk_size_(chunk_size) {}
  void Prefix(uint32_t length) {
    if (chunk_.size() + 4 > chunk_size_) Flush();
    uint8_t b[4];
    StoreU32(b, length);
    chunk_.append(reinterpret_cast<char*>(b), 4);
  }
  void Bytes(const char* p, size_t n) {
    while (n > 0) {
      if (chunk_.size() >= chunk_size_) Flush();
      size_t take = std::min(n, chunk_size_ - chunk_.size());
      chunk_.append(p, take);
      p += take;
      n -= take;
    }
  }
  void Flush() {
    if (chunk_.empty()) return;
    String head;
    AppendArchiveChunk(reinterpret_cast<const uint8_t*>(chunk_.data()),
                       static_cast<int32_t>(chunk_.size()), &head);
    out_.write(head.c_str(), head.length());
    chunk_.clear();
  }

 private:
  std::ofstream out_;
  size_t chunk_size_;
  std::string chunk_;
};

FileRecord AppRecord(const std::string& name) {
  FileRecord r;
  r.name = name.c_str();
  r.date = {2024, 1, 1, 12, 0, 0};
  return r;
}

// One record whose content is produced piecewise, so the builder side never holds it.
void WriteRecord(ChunkFileWriter& w, const FileRecord& record, int64_t size) {
  String fields = SerializeFileRecordBody(record, nullptr, 0);
  fields.Truncate(fields.length() - 4);  // the empty content's checksum
  w.Prefix(static_cast<uint32_t>(fields.length() + size + 4));
  w.Bytes(fields.c_str(), fields.length());
  ChecksumAccumulator sum(size);
  std::string piece(1 << 20, '\0');
  for (int64_t done = 0; done < size;) {
    size_t n = static_cast<size_t>(std::min<int64_t>(size - done, piece.size()));
    for (size_t i = 0; i < n; ++i) piece[i] = static_cast<char>((done + i) * 2654435761u >> 13);
    sum.Add(reinterpret_cast<const uint8_t*>(piece.data()), n);
    w.Bytes(piece.data(), n);
    done += n;
  }
  uint8_t b[4];
  StoreU32(b, sum.Value());
  w.Bytes(reinterpret_cast<char*>(b), 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <scratch folder> [large MiB] [small files] [chunk KiB]\n",
                 argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  const int64_t large = (argc > 2 ? std::atoll(argv[2]) : 1024) << 20;
  const int small = argc > 3 ? std::atoi(argv[3]) : 5000;
  const size_t chunk = static_cast<size_t>(argc > 4 ? std::atoll(argv[4]) : 4096) << 10;

  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/C/App");
  std::filesystem::create_directories(root + "/T");
  const std::string archive_path = root + "/archive.bin";
  Vector<int32_t> sizes;
  {
    ChunkFileWriter w(archive_path, chunk);
    WriteRecord(w, AppRecord("large.bin"), large);
    sizes.Add(static_cast<int32_t>(large));
    for (int i = 0; i < small; ++i) {
      const int64_t size = 100 + (i * 7919) % 20000;
      WriteRecord(
          w, AppRecord("data\\f" + std::to_string(i / 500) + "\\s" + std::to_string(i) + ".dat"),
          size);
      sizes.Add(static_cast<int32_t>(size));
    }
    w.Flush();
  }
  const int fd = open(archive_path.c_str(), O_RDONLY);
  const off_t length = lseek(fd, 0, SEEK_END);
  auto* archive = static_cast<const uint8_t*>(mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0));
  if (archive == MAP_FAILED) return 1;
  // Sequential reading lets the system drop the mapped pages behind the reader.
  madvise(const_cast<uint8_t*>(archive), length, MADV_SEQUENTIAL);

  const int64_t heap_before = g_heap;
  g_heap_peak = heap_before;

  HostFileSystem fs(root);
  fs.set_temp_folder("T:\\");
  SetupData setup;
  InstallLog log(fs);
  ErrorReport errors;
  UninstallList uninstall;
  FileInstallLists lists;
  FileInstallJob job(fs, setup, log, errors, uninstall, lists);
  job.archive.data = archive;
  job.archive.length = length;
  job.content_sizes = sizes;
  job.folders.install_dir = "C:\\App";
  job.pending = &fs.pending();
  const auto start = std::chrono::steady_clock::now();
  InstallFiles(job);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("archive %.1f MiB in %.1f MiB chunks, %d files, installed %d, errors %s\n",
              length / 1048576.0, chunk / 1048576.0, sizes.Count(), lists.installed.Count(),
              errors.empty() ? "none" : "yes");
  std::printf("time %.1f s\n", seconds);
  std::printf("peak resident set (VmHWM) %.1f MiB\n", StatusKiB("VmHWM:") / 1024.0);
  const double heap = (g_heap_peak - heap_before) / 1048576.0;
  std::printf("peak heap during installation +%.1f MiB (%.1f chunks)\n", heap,
              heap * 1048576.0 / static_cast<double>(chunk));
  munmap(const_cast<uint8_t*>(archive), length);
  close(fd);
  std::filesystem::remove_all(root);
  return errors.empty() && lists.installed.Count() == sizes.Count() ? 0 : 1;
}
