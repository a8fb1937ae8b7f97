/*
 * Saves an image as a PNG in the album folder, which is Pictures under the home directory unless
 * another was set. The bytes go to a hidden temporary file that gets its final name only after it
 * is written and synced, so a half-written picture never appears under a .png name. The folder
 * setting is shared between threads under a mutex. The saving itself runs on the caller's thread,
 * and just the completion is handed to the main run loop.
 */
#include "pf/ui/PhotoAlbum.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "pf/core/AtomicFile.h"
#include "pf/core/Paths.h"
#include "pf/core/RunLoop.h"
#include "pf/core/Identifiers.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace pf::ui {

namespace {

std::mutex gMutex;
std::optional<std::string> gFolder;

// A write may take fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left. On false, errno still holds the reason for the caller.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

}  // namespace

std::string PhotoAlbum::folder() {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gFolder) return *gFolder;
  return (std::filesystem::path(pf::core::Paths::home()) / "Pictures").string();
}

void PhotoAlbum::setFolder(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> lock(gMutex);
  gFolder = std::move(folder);
}

int PhotoAlbum::saveImageNow(const pf::gfx::Image& image, std::string* path) {
  auto png = pf::gfx::encodePNG(image);
  if (!png) return kPhotoAlbumErrorEncode;
  const std::filesystem::path dir = folder();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) return kPhotoAlbumErrorWrite;
  const std::string name = "IMG_" + pf::core::makeUuidString().substr(0, 8);
  const std::filesystem::path temp = dir / ("." + name + ".tmp");
  std::filesystem::path target;
  // A write that finds no room says so; the temporary file goes in every case.
  const auto failed = [](int error) { return pf::core::isNoRoomError(error) ? kPhotoAlbumErrorNoRoom : kPhotoAlbumErrorWrite; };
  // O_EXCL makes the open fail instead of writing into a temporary file that already exists.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return failed(errno);
  int error = 0;
  bool written = writeAll(fd, png->data(), png->size());
  if (!written) error = errno;
  if (written && ::fsync(fd) != 0) {
    written = false;
    error = errno;
  }
  // Closing can also report a write error, but it must not replace one already recorded. The
  // descriptor is closed either way.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) {
    // A name nobody has taken: link() refuses an existing one.
    for (int i = 0; i < 100; ++i) {
      // The first try is plain, such as IMG_1A2B3C4D.png; if that is taken the next are
      // IMG_1A2B3C4D_1.png, then _2, up to _99.
      target = dir / (name + (i ? std::string("_").append(std::to_string(i)) : std::string()) + ".png");
      if (::link(temp.c_str(), target.c_str()) == 0) break;
      error = errno;
      // An empty target after the loop means that no name was linked.
      target.clear();
      if (error != EEXIST) break;
    }
  }
  ::unlink(temp.c_str());
  if (!written || target.empty()) return failed(error);
  // Syncing the directory makes the new name itself durable. The picture is already in place, so a
  // failure here does not fail the save.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  if (path) *path = target.string();
  return kPhotoAlbumOK;
}

void PhotoAlbum::saveImage(const std::shared_ptr<const pf::gfx::Image>& image, Completion completion) {
  std::string path;
  const int error = image ? saveImageNow(*image, &path) : kPhotoAlbumErrorNoImage;
  if (!completion) return;
  pf::core::RunLoop::main()->perform([completion, error, path] { completion(error, path); });
}

}  // namespace pf::ui
