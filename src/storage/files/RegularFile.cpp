/*
 * Opens a file by walking down from a starting folder one component at a time, each step relative
 * to the descriptor of the folder before it, and checks the type on the descriptor finally opened.
 * readRegularFile builds on this: it holds the size found there against the caller's limit, then
 * reads through readExactly. FileHandle owns each descriptor, so early returns close what is open.
 * Errors travel as errno values through an optional out parameter.
 */
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace storage {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor and then store its stale number back.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::optional<OpenedFile> openRegularFile(const std::string& folder, const std::vector<std::string>& components,
                                          int* error) {
  auto fail = [error](int e) -> std::optional<OpenedFile> {
    if (error) *error = e;
    return std::nullopt;
  };
  if (components.empty()) return fail(EINVAL);
  for (const auto& c : components) {
    if (!isPlainFileName(c)) return fail(EINVAL);
  }
  FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return fail(errno);
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    FileHandle next(::openat(dir.get(), components[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // errno is read while building the result, before the handles' destructors call close, which
    // may change it.
    if (!next) return fail(errno == ENOTDIR ? ENODEV : errno);
    dir = std::move(next);
  }
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  FileHandle file(::openat(dir.get(), components.back().c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) return fail(errno);
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return fail(errno);
  // The open descriptor is checked, not the path, so the object tested is the one that will be
  // read.
  if (!S_ISREG(st.st_mode)) return fail(ENODEV);
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  if (error) *error = 0;
  return OpenedFile{std::move(file), static_cast<std::uint64_t>(st.st_size)};
}

bool readExactly(int fd, void* out, std::size_t size) {
  auto* p = static_cast<char*>(out);
  std::size_t done = 0;
  while (done < size) {
    // pread takes its own offset, so reading starts at byte 0 wherever the file position is, and a
    // short read resumes at done.
    const ssize_t n = ::pread(fd, p + done, size - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> readRegularFile(const std::string& folder, const std::vector<std::string>& components,
                                           std::size_t maxBytes, int* error) {
  auto opened = openRegularFile(folder, components, error);
  if (!opened) return std::nullopt;
  auto fail = [error](int e) -> std::optional<std::string> {
    if (error) *error = e;
    return std::nullopt;
  };
  // Tested before the buffer is allocated: with a limit of 100, a file of 100 bytes passes and one
  // of 101 gives EFBIG.
  if (opened->size > maxBytes) return fail(EFBIG);
  std::string out(static_cast<std::size_t>(opened->size), '\0');
  if (!readExactly(opened->handle.get(), out.data(), out.size())) return fail(EIO);
  if (error) *error = 0;
  return out;
}

}  // namespace storage
