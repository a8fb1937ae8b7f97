/*
 * Keeps draft pictures as separate files that are written once under a fresh name and never
 * overwritten. Writing builds the name from index, account tag and a random number; reading and
 * removing take a bare file name and join it to the current folder; the sweep parses names back to
 * find unreferenced pictures of one account. The name built by writeNewDraftPicture and the
 * pattern accepted by versionedPictureTag therefore have to change together.
 */
#include "store/DraftPictureFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "files/RegularFile.h"
#include "foundation/NSPathEx.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Digest.h"
#include "pf/core/Random.h"

namespace storage {

namespace {

// Exact length and lower case only, as md5LowerHex and the %016llx format produce them; "0A" fails
// where "0a" passes.
bool isHexDigits(std::string_view s, std::size_t count) {
  if (s.size() != count) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// "<idx>-<tag>-<nonce>.png" split into its tag; none for any other name.
std::optional<std::string_view> versionedPictureTag(std::string_view name) {
  constexpr std::string_view kSuffix = ".png";
  // The name must be longer than the suffix, which also guarantees that name.front() below has a
  // character to read.
  if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  // An index above the signed range is written as a negative number, so a leading minus is
  // skipped: in "-1-0a1b2c3d-..." the first separator is at 2, not 0.
  const auto first = name.find('-', name.front() == '-' ? 1 : 0);
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const auto second = name.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // For "7-0a1b2c3d-..." the separators are at 1 and 10, which gives the 8 characters from
  // position 2.
  const std::string_view tag = name.substr(first + 1, second - first - 1);
  if (!isHexDigits(tag, 8) || !isHexDigits(name.substr(second + 1), 16)) return std::nullopt;
  return tag;
}

bool isAtomicWriteLeftover(std::string_view name) {
  return name.size() > 1 && name.front() == '.' && name.find(".tmp-") != std::string_view::npos;
}

// Unlinks a plain entry of the folder (a link is removed, never followed).
bool unlinkIn(int dirFd, const char* name) { return ::unlinkat(dirFd, name, 0) == 0; }

template <typename Visit>
void eachEntry(const std::string& folder, Visit visit) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    // Looks at the entry itself, not at a link's target. Folders are skipped, as unlinkat without
    // flags does not remove them.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    visit(fd, entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace

std::string draftAccountTag(std::string_view account) { return pf::core::md5LowerHex(account).substr(0, 8); }

std::optional<std::string> writeNewDraftPicture(std::uint32_t idx, std::string_view accountTag,
                                                const NRBytes& bytes, int* error) {
  // Sixteen digits and the terminating zero.
  char nonce[17];
  std::snprintf(nonce, sizeof nonce, "%016llx", static_cast<unsigned long long>(pf::core::Random::next64()));
  const std::string path = NSPathEx::draftImagePath() + std::to_string(static_cast<std::int32_t>(idx)) + "-" +
                           std::string(accountTag) + "-" + nonce + ".png";
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const int written = pf::core::writeFileAtomically(path, data);
  // Also set on success, to 0.
  if (error) *error = written;
  if (written != 0) return std::nullopt;
  return path;
}

std::optional<std::string> draftPictureName(const std::optional<std::string>& storedPath) {
  if (!storedPath) return std::nullopt;
  const auto slash = storedPath->rfind('/');
  std::string name = slash == std::string::npos ? *storedPath : storedPath->substr(slash + 1);
  if (!isPlainFileName(name)) return std::nullopt;
  return name;
}

std::optional<NRBytes> readDraftPicture(const std::string& name) {
  std::string folder = NSPathEx::draftImagePath();
  // The other functions append the name directly to this path; readRegularFile takes folder and
  // name apart.
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  auto bytes = readRegularFile(folder, {name}, kMaxDraftPictureBytes);
  if (!bytes) return std::nullopt;
  return NRBytes(bytes->begin(), bytes->end());
}

void removeDraftPicture(const std::string& name) {
  if (!isPlainFileName(name)) return;
  ::unlink((NSPathEx::draftImagePath() + name).c_str());
}

DraftFileSweep sweepDraftFolders(std::string_view accountTag, const std::vector<StoredDraftPicture>& rows) {
  DraftFileSweep sweep;
  std::set<std::string> named;
  for (const auto& row : rows) {
    if (row.name) named.insert(*row.name);
  }
  eachEntry(NSPathEx::draftImagePath(), [&](int fd, const char* entry) {
    const std::string_view name(entry);
    // Checked first and for any account, since this test does not look at the account tag.
    if (isAtomicWriteLeftover(name)) {
      sweep.temporaryFiles += unlinkIn(fd, entry) ? 1 : 0;
      return;
    }
    // A picture still named by a row stays, so the rows passed in must be complete.
    if (named.count(std::string(name))) return;
    if (auto tag = versionedPictureTag(name); tag && *tag == accountTag) sweep.pictures += unlinkIn(fd, entry) ? 1 : 0;
  });
  eachEntry(NSPathEx::draftVideoPath(), [&](int fd, const char* entry) {
    if (isAtomicWriteLeftover(entry)) sweep.temporaryFiles += unlinkIn(fd, entry) ? 1 : 0;
  });
  return sweep;
}

}  // namespace storage
