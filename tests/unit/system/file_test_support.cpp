#include "tests/unit/system/file_test_support.h"

#include <gtest/gtest.h>

#include <utility>

namespace tess::testing {
namespace {

// Owns the inner handle but only refers to the probe, which must therefore outlive it.
class ProbeHandle : public FileHandle {
 public:
  ProbeHandle(ProbeFileSystem& owner, std::unique_ptr<FileHandle> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  uint32_t Read(void* b, uint32_t n, uint32_t* d) override { return inner_->Read(b, n, d); }
  uint32_t Write(const void* bytes, uint32_t count, uint32_t* done) override {
    // Records the size asked for, before a failure or a short write reduces it.
    if (count > owner_.largest_write) owner_.largest_write = count;
    // With a limit of 10 and 8 bytes written, a write of 4 puts 2 bytes in the file, reports 0
    // done and fails; a write of 2 still fits.
    if (owner_.fail_writes_after >= 0 &&
        owner_.written + static_cast<int64_t>(count) > owner_.fail_writes_after) {
      // Part of the slice reaches the file, then the disk is full.
      uint32_t part = static_cast<uint32_t>(owner_.fail_writes_after - owner_.written);
      uint32_t ignored = 0;
      if (part) inner_->Write(bytes, part, &ignored);
      owner_.written += part;
      *done = 0;
      return syserr::kDiskFull;
    }
    // The zero test keeps count - 1 from wrapping to the largest 32-bit value.
    uint32_t asked = owner_.short_writes && count > 0 ? count - 1 : count;
    uint32_t error = inner_->Write(bytes, asked, done);
    owner_.written += *done;
    return error;
  }
  uint32_t Seek(int64_t o, SeekOrigin w, int64_t* p) override { return inner_->Seek(o, w, p); }
  uint32_t GetSize(int64_t* s) override { return inner_->GetSize(s); }
  uint32_t Flush() override { return inner_->Flush(); }
  uint32_t SetTimes(const FileTime* c, const FileTime* a, const FileTime* w) override {
    return inner_->SetTimes(c, a, w);
  }
  uint32_t GetIdentity(FileIdentity* i) override { return inner_->GetIdentity(i); }

 private:
  ProbeFileSystem& owner_;
  std::unique_ptr<FileHandle> inner_;
};

}  // namespace

uint32_t ProbeFileSystem::Open(const String& path, const OpenRequest& request,
                               std::unique_ptr<FileHandle>* handle) {
  // Counted before the attempt, so failed opens are included.
  ++opens;
  std::unique_ptr<FileHandle> inner;
  uint32_t error = inner_.Open(path, request, &inner);
  if (error == 0) handle->reset(new ProbeHandle(*this, std::move(inner)));
  return error;
}

void FileTestFolder::Write(const char* relative, const std::string& bytes) {
  FileError result =
      WriteWholeFile(fs(), Path(relative), bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(result, FileError::kSuccess) << "fixture write failed: " << relative;
}

std::string FileTestFolder::Read(const char* relative) {
  String bytes;
  if (ReadWholeFile(fs(), Path(relative), &bytes) != FileError::kSuccess) return "(unreadable)";
  return bytes.str();
}

// Finds the answer by trial: marks a scratch file read-only and sees whether opening it fails.
bool FileTestFolder::ReadOnlyEnforced() {
  String probe = Path("read-only-probe");
  Write("read-only-probe", "x");
  SetFileAttributesMasked(fs(), probe, kAttrReadOnly, kAttrReadOnly);
  FileObject file(fs());
  bool enforced = file.Open(probe, kOpenMustExist) != FileError::kSuccess;
  // The handle is closed and the attribute cleared before removal, as either could block it.
  file.Close();
  ClearFileAttributes(fs(), probe, kAttrReadOnly);
  fs().RemoveFile(probe);
  return enforced;
}

int FileTestFolder::CountEntries(const String& folder) {
  Vector<FileInfo> entries;
  // A failed listing gives -1, which keeps it apart from an empty folder's 0.
  if (fs().ListFolder(folder, &entries) != 0) return -1;
  return entries.Count();
}

}  // namespace tess::testing
