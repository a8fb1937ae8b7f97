/*
 * Builds a music library from the .mp3 files below one folder, reading tags and duration through
 * libmpg123. Nothing is cached between queries: each call to items() walks the folder and opens
 * the files again. Change notifications come from a repeating timer that compares a text
 * fingerprint of the tree with the previous one. That polling runs while at least one begin call
 * is still unmatched by an end call.
 */
#include "pf/media/MediaLibrary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "pf/core/NotificationCenter.h"
#include "pf/core/Paths.h"
#include "pf/core/Timer.h"
#include "src/Mpg123.h"

namespace fs = std::filesystem;

namespace pf::media {

namespace {

std::mutex gFolderLock;
std::optional<std::string>& folderSetting() {
  static auto* setting = new std::optional<std::string>();
  return *setting;
}

bool isMp3(const fs::path& p) {
  std::string ext = p.extension().string();
  // The unsigned char parameter matters: tolower is undefined for negative values, which plain
  // char can yield for non-ASCII bytes.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".mp3";
}

// The regular .mp3 files below `root`, in path order. Unreadable folders are
// skipped; links are followed for files, not for folders (no loops).
std::vector<fs::path> mp3Files(const std::string& root) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code keeps one unreadable file from ending the walk, since the loop stops
    // on ec.
    std::error_code fe;
    if (it->is_regular_file(fe) && isMp3(it->path())) out.push_back(it->path());
  }
  // Directory iteration has no defined order; without the sort, fingerprint() could differ for an
  // unchanged tree.
  std::sort(out.begin(), out.end());
  return out;
}

std::uint64_t pathId(const std::string& path) {
  // FNV-1a, 64 bits: the same path gives the same id in every run.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : path) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // Zero is never returned as an id; a hash of 0 becomes 1.
  return h ? h : 1;
}

std::optional<std::string> tagText(const mpg123_string* s) {
  if (!s || !s->p || s->fill == 0) return std::nullopt;
  // The length is bounded by fill and stops at the first NUL, so a terminator counted in fill does
  // not end up in the text.
  std::string text(s->p, ::strnlen(s->p, s->fill));
  if (text.empty()) return std::nullopt;
  return text;
}

// An ID3v1 field: Latin-1, padded with NULs or blanks.
std::optional<std::string> v1Text(const char* field, std::size_t size) {
  // A full field has no terminator, so the read must be bounded by its size.
  std::string raw(field, ::strnlen(field, size));
  while (!raw.empty() && raw.back() == ' ') raw.pop_back();
  if (raw.empty()) return std::nullopt;
  std::string utf8;
  for (unsigned char c : raw) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      // Latin-1 codes from 0x80 up take two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
      // 0x29 = 0xA9.
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

// Returns nothing when the file cannot be opened or handed to the decoder. A failed scan or
// missing tags still give an entry, with the duration left at its default and the title taken from
// the file name.
std::optional<MediaLibraryEntry> readMediaLibraryEntry(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  mpg123_handle* mh = detail::newMpg123Handle(0);
  if (!mh || mpg123_open_fd(mh, fd) != MPG123_OK) {
    if (mh) mpg123_delete(mh);
    ::close(fd);
    return std::nullopt;
  }
  MediaLibraryEntry entry;
  entry.assetURL = path;
  entry.persistentID = pathId(path);
  // The scan walks the whole file so that the length is exact rather than estimated. 441000
  // samples at 44100 Hz give 10 seconds.
  if (mpg123_scan(mh) == MPG123_OK) {
    long rate = 0;
    int channels = 0, encoding = 0;
    const off_t samples = mpg123_length(mh);
    if (mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && rate > 0 && samples > 0)
      entry.playbackDuration = static_cast<double>(samples) / static_cast<double>(rate);
  }
  mpg123_id3v1* v1 = nullptr;
  mpg123_id3v2* v2 = nullptr;
  std::optional<std::string> title;
  if (mpg123_id3(mh, &v1, &v2) == MPG123_OK) {
    if (v2) {
      title = tagText(v2->title);
      entry.artist = tagText(v2->artist);
      entry.albumTitle = tagText(v2->album);
    }
    if (v1) {
      // ID3v1 fills only the fields ID3v2 left empty, field by field, because its fixed-size
      // fields can cut long text short.
      if (!title) title = v1Text(v1->title, sizeof v1->title);
      if (!entry.artist) entry.artist = v1Text(v1->artist, sizeof v1->artist);
      if (!entry.albumTitle) entry.albumTitle = v1Text(v1->album, sizeof v1->album);
    }
  }
  // The tag structures belong to the handle, so their text has been copied by now. mpg123 does not
  // close a descriptor it was given, hence the separate close.
  mpg123_close(mh);
  mpg123_delete(mh);
  ::close(fd);
  entry.title = title ? *title : fs::path(path).stem().string();
  return entry;
}

MediaLibrary& MediaLibrary::defaultMediaLibrary() {
  static auto* library = new MediaLibrary();
  return *library;
}

void MediaLibrary::setFolderSetting(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> g(gFolderLock);
  folderSetting() = std::move(folder);
}

std::string MediaLibrary::folder() {
  {
    std::lock_guard<std::mutex> g(gFolderLock);
    // Order of choice: the explicit setting, then a non-empty environment variable, then Music
    // under the home folder.
    if (folderSetting()) return *folderSetting();
  }
  if (const char* env = std::getenv("NR_MUSIC_FOLDER"); env && *env) return env;
  return pf::core::Paths::home() + "/Music";
}

std::vector<MediaLibraryEntry> MediaLibrary::items() {
  std::vector<MediaLibraryEntry> out;
  for (const auto& p : mp3Files(folder()))
    if (auto entry = readMediaLibraryEntry(p.string())) out.push_back(std::move(*entry));
  queries_.fetch_add(1);
  return out;
}

pf::core::Date MediaLibrary::lastModifiedDate() const {
  const std::string root = folder();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return pf::core::Date{0};
  auto mtime = [](const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) return 0.0;
    return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  };
  // Folders and files of other types count too, starting with the root: removing a file leaves no
  // mtime of its own, but it updates that of its directory.
  double newest = mtime(root);
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) newest = std::max(newest, mtime(it->path()));
  return pf::core::Date{newest};
}

std::string MediaLibrary::fingerprint() const {
  std::string print;
  for (const auto& p : mp3Files(folder())) {
    struct stat st{};
    // A file that vanished between the listing and this call is left out, as if already deleted.
    if (::stat(p.c_str(), &st) != 0) continue;
    print += p.string();
    // Size and nanosecond mtime follow the path, so adding, removing, renaming or rewriting a file
    // alters the text.
    print += '\n' + std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
             std::to_string(st.st_mtim.tv_nsec) + '\n';
  }
  return print;
}

void MediaLibrary::beginGeneratingLibraryChangeNotifications() {
  if (generating_++ > 0) return;
  // The baseline is taken before the timer starts, so files already present are not reported as a
  // change.
  lastFingerprint_ = fingerprint();
  timer_ = pf::core::Timer::scheduled(kPollInterval, true, [this](pf::core::Timer&) { poll(); });
}

void MediaLibrary::endGeneratingLibraryChangeNotifications() {
  // An extra end call is ignored, and the timer stops only when the last begin is matched: after
  // two begins, the first end leaves it running.
  if (generating_ == 0 || --generating_ > 0) return;
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void MediaLibrary::poll() {
  std::string now = fingerprint();
  if (now == lastFingerprint_) return;
  // Stored before posting, so each difference is announced once and the next tick compares with
  // the new state.
  lastFingerprint_ = std::move(now);
  pf::core::NotificationCenter::defaultCenter().post(kDidChangeNotification);
}

}  // namespace pf::media
