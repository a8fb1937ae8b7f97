#pragma once
// Reading files that something other than this program may have put in
// place (the previous version's data, or anything left in our own folders):
// only regular files are opened, no symbolic link is followed below the
// starting folder, a FIFO or device never blocks the open, and no read takes
// more than the caller's limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage {

// An open file descriptor, closed when the object goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// A name that stays inside a folder: not empty, not "." or "..", no slash and
// no NUL.
bool isPlainFileName(std::string_view name);

struct OpenedFile {
  FileHandle handle;
  std::uint64_t size = 0;
};

// Opens `folder`/`components...` for reading. The folder itself may be
// reached through links; below it every component must be a plain file name,
// the folders real folders and the last one a regular file. Nothing on the
// way blocks. On failure: none, with the errno value in `error`
// (ELOOP for a link, EINVAL for a bad name, ENODEV for anything that is not
// a regular file).
std::optional<OpenedFile> openRegularFile(const std::string& folder, const std::vector<std::string>& components,
                                          int* error = nullptr);

// Reads exactly `size` bytes from the start; false when the file is shorter
// or a read fails.
bool readExactly(int fd, void* out, std::size_t size);

// The file's bytes as far as its size when opened, when it is a regular file
// of at most `maxBytes` bytes (EFBIG otherwise).
std::optional<std::string> readRegularFile(const std::string& folder, const std::vector<std::string>& components,
                                           std::size_t maxBytes, int* error = nullptr);

}  // namespace storage
