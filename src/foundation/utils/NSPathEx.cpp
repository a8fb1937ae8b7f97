#include "foundation/NSPathEx.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "pf/core/Paths.h"

namespace {

// The base folder followed by `suffix`, created when missing. The folder is
// checked on every call so that one removed by a cache clean-up comes back
// before anything is written into it.
std::string folderUnderBase(const char* suffix) {
  std::string path = NSPathEx::DocPath() + suffix;
  NSPathEx::CreatePathIfNeeded(path);
  return path;
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Moves the folder `from` to `to`. An existing empty destination is replaced;
// into a destination that already holds entries the entries are moved one by
// one, an entry whose name is taken there stays behind (nothing is
// overwritten) and the source folder is removed once it is empty.
bool moveFolder(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != ENOTEMPTY && errno != EEXIST) return false;
  if (!isFolder(to)) return false;
  namespace fs = std::filesystem;
  std::error_code ec;
  bool complete = true;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = fs::path(to) / it->path().filename();
    if (exists(target.string()) || std::rename(it->path().c_str(), target.c_str()) != 0) complete = false;
  }
  if (ec) return false;
  if (complete) complete = ::rmdir(from.c_str()) == 0;
  return complete;
}

}  // namespace

std::string NSPathEx::DocPath() { return pf::core::Paths::caches(); }

std::string NSPathEx::draftImagePath() { return folderUnderBase("/draftImage/"); }
std::string NSPathEx::draftVideoPath() { return folderUnderBase("/draftVideo/"); }
std::string NSPathEx::tempVideoPath() {
  draftVideoPath();  // the parent of "temp"
  return folderUnderBase("/draftVideo/temp/");
}
std::string NSPathEx::privateMsgImagePath() { return folderUnderBase("/privateMsgImage/"); }
std::string NSPathEx::privateMsgAudioPath() { return folderUnderBase("/privateMsgAudio/"); }

void NSPathEx::CreatePathIfNeeded(const std::string& path) {
  if (exists(path)) return;
  ::mkdir(path.c_str(), 0700);  // a failure shows when the folder is used
}

bool NSPathEx::dataMigration() {
  bool result = false;
  for (const char* name : {"/draftImage/", "/draftVideo/"}) {
    const std::string from = pf::core::Paths::documents() + name;
    if (!isFolder(from)) continue;
    std::string to = pf::core::Paths::caches() + name;
    to.pop_back();  // rename() wants the names without the trailing slash
    std::string source = from.substr(0, from.size() - 1);
    result = moveFolder(source, to);
  }
  return result;
}
