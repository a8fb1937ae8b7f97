/*
 * Replaces or copies files so that a reader of the path finds either the old content or the new,
 * and reads whole files into memory. The write and copy functions return 0 or an errno. Both
 * atomic ones hand a callback that produces the bytes to one shared routine, which owns the
 * temporary file and its descriptor. The test hook is the one piece of shared state, kept in an
 * atomic pointer.
 */
#include "pf/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace pf::core {

namespace {

std::atomic<AtomicWriteHook> gHook{nullptr};

constexpr std::string_view kTempMarker = ".tmp-";

int writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next pass offers the
    // remaining 5904.
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// "/a" gives "/" and "a", "a" gives "." and "a", and "d/" gives "d" and an empty name, which the
// caller refuses with EINVAL.
void splitPath(const std::string& path, std::string& dir, std::string& name) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

int syncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; the rename itself has happened.
  return rc == EINVAL ? 0 : rc;
}

// The steps every atomic write of `path` shares: a temporary file beside it
// (mode `mode`), filled by `fill` (which gives 0 or an errno), synced, renamed
// over `path`, the folder synced. The temporary file goes on any failure.
template <typename Fill>
int writeThroughTemporary(const std::string& path, unsigned mode, Fill&& fill) {
  std::string dir, name;
  splitPath(path, dir, name);
  if (name.empty()) return EINVAL;

  // Staying in the target's folder keeps the rename within one directory, since rename cannot
  // cross file systems. For "d/a" the template is "d/.a.tmp-XXXXXX".
  std::string tmpl = dir + "/." + name + std::string(kTempMarker) + "XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkostemp(buf.data(), O_CLOEXEC);  // created 0600
  if (fd < 0) return errno;
  const std::string tmp(buf.data());

  int rc = 0;
  // Set on the descriptor, the mode is not reduced by the umask, and it is in place before the
  // file appears under its final name.
  if (::fchmod(fd, static_cast<mode_t>(mode & 07777)) != 0) rc = errno;
  if (rc == 0) rc = fill(fd);
  if (rc == 0 && ::fsync(fd) != 0) rc = errno;
  // Close runs even after a failure, and its own error counts only if no earlier one is held.
  if (::close(fd) != 0 && rc == 0) rc = errno;
  if (rc == 0) {
    if (auto hook = gHook.load()) hook(tmp.c_str());
    if (::rename(tmp.c_str(), path.c_str()) != 0) rc = errno;
  }
  if (rc != 0) {
    ::unlink(tmp.c_str());
    return rc;
  }
  // An error from here comes after the rename, so the new content is already at the path.
  return syncFolder(dir);
}

}  // namespace

int writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  return writeThroughTemporary(path, mode, [bytes](int fd) { return writeAll(fd, bytes); });
}

int copyFileAtomically(const std::string& from, const std::string& to, unsigned mode, bool* sourceNotOpened) {
  if (sourceNotOpened) *sourceNotOpened = false;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    const int error = errno;
    if (sourceNotOpened) *sourceNotOpened = true;
    return error;
  }
  const int rc = writeThroughTemporary(to, mode, [in](int out) {
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(in, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;
      if (const int error = writeAll(out, std::string_view(chunk, static_cast<std::size_t>(n))); error != 0)
        return error;
    }
  });
  ::close(in);
  return rc;
}

int writeFileInPlace(const std::string& path, std::string_view bytes, unsigned mode) {
  // Old content is gone once this open succeeds, so a later failure leaves a partial file. The
  // mode applies only when the file is created, less the umask.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode & 07777));
  if (fd < 0) return errno;
  int rc = writeAll(fd, bytes);
  if (::close(fd) != 0 && rc == 0) rc = errno;
  return rc;
}

std::optional<std::string> readWholeFile(const std::string& path, int* error) {
  auto fail = [&](int e) -> std::optional<std::string> {
    if (error) *error = e;
    return std::nullopt;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return fail(e);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(EISDIR);
  }
  std::string out;
  // The size only sets the initial capacity; the loop reads to end of file, so a file that grows
  // or reports size 0 is still read.
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return fail(e);
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (error) *error = 0;
  return out;
}

bool isNoRoomError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

void setAtomicWriteHookForTesting(AtomicWriteHook hook) { gHook.store(hook); }

}  // namespace pf::core
