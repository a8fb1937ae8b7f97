/*
 * Keeps one list of background pictures for an account: the built-in ones first, then the user's
 * own photos, with an index naming the current one. Construction fills the list from the settings;
 * later changes edit it in memory and write it back through NRConfig. Photos are files in the
 * documents directory whose names carry the account and a running number, and loading and decoding
 * accept only such names. Positions below kBuiltInCount are resolved as named images and the rest
 * as files, so the built-in items must stay in front.
 */
#include "settings_diagnostics/NRSkinBgImageMan.h"

#include <cerrno>
#include <filesystem>
#include <mutex>

#include "foundation/NRConfig.h"
#include "foundation/NRImageOps.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/ImageCodec.h"
#include "storage/StoreFileName.h"

using pf::core::Dictionary;
using pf::core::Value;

namespace {

constexpr const char* kKeyCurIndex = "curbgindex";
constexpr const char* kKeyUserCount = "usedefcount";
constexpr const char* kKeyMaxIndex = "usemaxindex";
constexpr const char* kKeyReplaced = "userepindex";
constexpr const char* kPhotoPrefix = "ubg";
constexpr const char* kPhotoSuffix = "_h.jpg";

std::mutex& sharedLock() {
  static std::mutex m;
  return m;
}
std::shared_ptr<NRSkinBgImageMan>& sharedSkinBgImageManSlot() {
  static std::shared_ptr<NRSkinBgImageMan> slot;
  return slot;
}

std::string userPathKey(int i) { return "usedefbg" + std::to_string(i); }

std::int32_t intOf(const Dictionary& dict, const char* key) {
  auto it = dict.find(key);
  if (it == dict.end() || !it->second.isNumber()) return 0;
  return static_cast<std::int32_t>(it->second.toInt64());
}

skinBgItem builtIn(int i) {
  const std::string n = std::to_string(i);
  return {"base" + n + "_h.png", "base" + n + "_v.png"};
}

bool isFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The instance is built while the lock is held, so two first callers get the same object. The
// constructor must not come back here, as one thread cannot lock a std::mutex twice.
std::shared_ptr<NRSkinBgImageMan> NRSkinBgImageMan::sharedInstance() {
  std::lock_guard guard(sharedLock());
  auto& slot = sharedSkinBgImageManSlot();
  if (!slot) slot = std::make_shared<NRSkinBgImageMan>();
  return slot;
}

// The pointer is swapped out under the lock but dropped after it, so a destructor run here does
// not hold the lock. Callers with their own shared_ptr keep the old instance alive.
void NRSkinBgImageMan::releaseSharedInstance() {
  std::shared_ptr<NRSkinBgImageMan> old;
  {
    std::lock_guard guard(sharedLock());
    old.swap(sharedSkinBgImageManSlot());
  }
}

bool NRSkinBgImageMan::hasSharedInstance() {
  std::lock_guard guard(sharedLock());
  return sharedSkinBgImageManSlot() != nullptr;
}

NRSkinBgImageMan::NRSkinBgImageMan(Options options)
    : documentsDirectory_(options.documentsDirectory.value_or(pf::core::Paths::documents())),
      accountId_(options.accountId ? options.accountId : NRConfig::unOfCurrentUser()) {
  // Must come before loadBgImageData: isOwnPhotoName compares against the encoded account, and
  // without it every stored photo would be left out.
  if (accountId_ && !accountId_->empty()) encodedAccount_ = storage::encodeFileNameComponent(*accountId_);
  if (options.bundleDirectory) ownImageCache_ = std::make_unique<pf::gfx::NamedImageCache>(*options.bundleDirectory);
  loadBgImageData();
}

NRSkinBgImageMan::~NRSkinBgImageMan() = default;

// ---- loading and saving ----

void NRSkinBgImageMan::loadBgImageData() {
  // Built-in items go in first, the stored photos follow, and checkAndChengeSkin comes last
  // because it needs the replaced index that loadDataFromCfg reads.
  clearBgImageData();
  for (int i = 0; i < kBuiltInCount; ++i) bgItemArray_.push_back(builtIn(i));
  loadDataFromCfg();
  checkAndChengeSkin();
}

void NRSkinBgImageMan::loadDataFromCfg() {
  Dictionary stored;
  if (accountId_) {
    if (auto dict = NRConfig::getBgImageParameter(accountId_)) stored = std::move(*dict);
  }
  curBgImageIndex_ = intOf(stored, kKeyCurIndex);
  curBgImageUserDefCount_ = intOf(stored, kKeyUserCount);
  curBgImageUserMaxIndex_ = intOf(stored, kKeyMaxIndex);
  curBgImageReplaceedIndex_ = intOf(stored, kKeyReplaced);
  int appended = 0;
  // Gaps close up here: photos stored under keys 0 and 2 alone land at kBuiltInCount and
  // kBuiltInCount + 1. An entry whose file is not found is skipped.
  for (int i = 0; i < kMaxUserCount; ++i) {
    auto it = stored.find(userPathKey(i));
    if (it == stored.end() || !it->second.string() || it->second.string()->empty()) continue;
    const std::string& path = *it->second.string();
    std::string found;
    if (isOwnPhotoPath(path) && isFile(path)) {
      found = path;
    } else {
      // Stored paths are absolute and stop matching when the documents directory changes. The same
      // file name is then tried in the present directory.
      const std::string moved = getNewImagePath(path);
      if (isOwnPhotoPath(moved) && isFile(moved)) found = moved;
    }
    if (found.empty()) continue;
    bgItemArray_.push_back({found, found});
    ++appended;
    // A stored next number behind a photo in use would overwrite that photo.
    if (const int number = photoNumber(found); number >= curBgImageUserMaxIndex_) curBgImageUserMaxIndex_ = number + 1;
  }
  // The number of photos really loaded replaces the stored count, since addOneItem derives the new
  // item's position from it.
  curBgImageUserDefCount_ = appended;
  const auto count = static_cast<std::uint32_t>(bgItemArray_.size());
  // The unsigned cast catches a negative index together with one past the end: -1 becomes
  // 4294967295. Either way the last item is chosen, so 7 items give index 6.
  if (static_cast<std::uint32_t>(curBgImageIndex_) >= count) curBgImageIndex_ = static_cast<std::int32_t>(count) - 1;
}

bool NRSkinBgImageMan::saveDataToCfg() {
  if (!accountId_ || accountId_->empty()) return true;
  Dictionary dict = getMutableImageDic();
  dict[kKeyCurIndex] = Value(curBgImageIndex_);
  dict[kKeyUserCount] = Value(curBgImageUserDefCount_);
  dict[kKeyMaxIndex] = Value(curBgImageUserMaxIndex_);
  dict[kKeyReplaced] = Value(curBgImageReplaceedIndex_);
  // Unused keys are written as empty texts, so that the last old path does not linger after a
  // deletion; loadDataFromCfg skips empty texts.
  for (int i = 0; i < kMaxUserCount; ++i) {
    const std::size_t at = static_cast<std::size_t>(kBuiltInCount + i);
    const bool has = at < bgItemArray_.size() && !bgItemArray_[at].bgImagePath_h.empty();
    dict[userPathKey(i)] = Value(has ? bgItemArray_[at].bgImagePath_h : std::string());
  }
  return NRConfig::setBgImageParameter(Value(std::move(dict)), *accountId_);
}

// Starting from the stored dictionary keeps entries that this class does not write; a fresh one
// would drop them at the next save.
Dictionary NRSkinBgImageMan::getMutableImageDic() const {
  if (accountId_) {
    if (auto dict = NRConfig::getBgImageParameter(accountId_)) return *dict;
  }
  return {};
}

void NRSkinBgImageMan::checkAndChengeSkin() {
  if (bgItemArray_.size() < 4) return;
  if (bgItemArray_[1].bgImagePath_h == kSeasonalPictureH || bgItemArray_[3].bgImagePath_h == kSeasonalPictureH) return;
  if (!(pf::core::now().secondsSince1970 > kSeasonalMoment)) return;
  // A replaced index of 0 means no replacement; 3 puts the seasonal picture at position 3, any
  // other value at position 1.
  if (curBgImageReplaceedIndex_ == 0) return;
  auto& item = bgItemArray_[curBgImageReplaceedIndex_ == 3 ? 3 : 1];
  item.bgImagePath_h = kSeasonalPictureH;
  item.bgImagePath_v = kSeasonalPictureV;
}

// ---- paths ----

std::optional<std::string> NRSkinBgImageMan::getUserBgImagePath(int number) const {
  if (!encodedAccount_ || number < 0) return std::nullopt;
  return documentsDirectory_ + "/" + kPhotoPrefix + *encodedAccount_ + std::to_string(number) + kPhotoSuffix;
}

std::string NRSkinBgImageMan::getNewImagePath(std::string_view path) const {
  const auto slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return documentsDirectory_ + "/" + std::string(last);
}

bool NRSkinBgImageMan::isOwnPhotoName(std::string_view name) const {
  if (!encodedAccount_) return false;
  const std::string prefix = std::string(kPhotoPrefix) + *encodedAccount_;
  const std::string_view suffix = kPhotoSuffix;
  // At least one character must stand between prefix and suffix. For an account encoded as "ab",
  // "ubgab12_h.jpg" leaves the digits "12", while "ubgab_h.jpg" is refused.
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return false;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

int NRSkinBgImageMan::photoNumber(std::string_view path) const {
  if (!isOwnPhotoPath(path) || !encodedAccount_) return -1;
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t start = std::string_view(kPhotoPrefix).size() + encodedAccount_->size();
  const std::string_view digits = name.substr(start, name.size() - start - std::string_view(kPhotoSuffix).size());
  // Nine digits reach at most 999999999, which fits an int and leaves room for the + 1 in
  // loadDataFromCfg. A photo with a longer number still stays in the list.
  if (digits.size() > 9) return -1;
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number;
}

bool NRSkinBgImageMan::isOwnPhotoPath(std::string_view path) const {
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return false;
  return path.substr(0, slash) == documentsDirectory_ && isOwnPhotoName(path.substr(slash + 1));
}

// ---- pictures ----

std::shared_ptr<pf::gfx::Image> NRSkinBgImageMan::namedImage(const std::string& name) {
  return ownImageCache_ ? ownImageCache_->imageNamed(name) : pf::gfx::imageNamed(name);
}

std::shared_ptr<pf::gfx::Image> NRSkinBgImageMan::fileImage(const std::string& path) const {
  if (!isOwnPhotoPath(path)) return nullptr;
  return pf::gfx::decodeImageFile(path, pf::gfx::localPictureLimits());
}

std::shared_ptr<pf::gfx::Image> NRSkinBgImageMan::getMainBgImage(int orientation) {
  if (curBgImageIndex_ < 0 || curBgImageIndex_ >= getBgItemCount()) return nullptr;
  const auto& item = bgItemArray_[static_cast<std::size_t>(curBgImageIndex_)];
  // Orientations 1 and 2 take the _v path, other values the _h path. For user photos both are the
  // same file.
  const bool portrait = orientation == 1 || orientation == 2;
  const std::string& path = portrait ? item.bgImagePath_v : item.bgImagePath_h;
  return curBgImageIndex_ < kBuiltInCount ? namedImage(path) : fileImage(path);
}

std::shared_ptr<pf::gfx::Image> NRSkinBgImageMan::getThumbBgImage(int index, pf::gfx::Size size) {
  if (index < 0 || index >= getBgItemCount() || index >= kMaxItemCount) return nullptr;
  const auto& item = bgItemArray_[static_cast<std::size_t>(index)];
  auto picture = index < kBuiltInCount ? namedImage(item.bgImagePath_h) : fileImage(item.bgImagePath_h);
  return NRImageOps::getThumbImageWithSameFactor(picture, size);
}

std::shared_ptr<pf::gfx::Image> NRSkinBgImageMan::getSelfDefineBgImageByIndex(int index) {
  if (index < kBuiltInCount || index >= getBgItemCount()) return nullptr;
  return fileImage(bgItemArray_[static_cast<std::size_t>(index)].bgImagePath_h);
}

// ---- changes ----

bool NRSkinBgImageMan::switchBgImage(int index, int* saveError) {
  if (saveError) *saveError = 0;
  if (index < 0 || index >= kMaxItemCount || index >= getBgItemCount() || index == curBgImageIndex_) return false;
  curBgImageIndex_ = index;
  if (!accountId_ || accountId_->empty()) return true;
  // Only the index entry changes in the stored dictionary. A failed save is reported through
  // saveError, yet the result stays true because the picture in memory did change.
  Dictionary dict = getMutableImageDic();
  dict[kKeyCurIndex] = Value(curBgImageIndex_);
  if (!NRConfig::setBgImageParameter(Value(std::move(dict)), *accountId_) && saveError)
    *saveError = NRConfig::lastSaveError();
  return true;
}

// Writes the file, then extends the list, then saves, so the settings name a photo only once its
// file exists. False with error 0 can mean no image, no free place or no account.
bool NRSkinBgImageMan::addOneItem(const std::shared_ptr<const pf::gfx::Image>& image, int* error) {
  if (error) *error = 0;
  if (!image || curBgImageUserDefCount_ >= kMaxUserCount) return false;
  const auto path = getUserBgImagePath(curBgImageUserMaxIndex_);
  // The number is used up even if a later step fails, so the next attempt gets a new file name.
  ++curBgImageUserMaxIndex_;
  if (!path) return false;
  if (const int written = writeImageFile(image, *path); written != 0) {
    if (error) *error = written;
    return false;
  }
  const std::int32_t indexBefore = curBgImageIndex_;
  bgItemArray_.push_back({*path, *path});
  // The new photo becomes current. With two photos present the index is kBuiltInCount + 2, the
  // position just appended, so the count may be raised only afterwards.
  curBgImageIndex_ = curBgImageUserDefCount_ + kBuiltInCount;
  ++curBgImageUserDefCount_;
  if (saveDataToCfg()) return true;
  // The settings file did not take the photo: nothing of it stays, in memory
  // or on the disk, so that a later write of the settings names no photo
  // that is gone and the next run shows what this one does.
  if (error) *error = NRConfig::lastSaveError();
  bgItemArray_.pop_back();
  curBgImageIndex_ = indexBefore;
  --curBgImageUserDefCount_;
  saveDataToCfg();
  std::error_code ec;
  std::filesystem::remove(*path, ec);
  return false;
}

bool NRSkinBgImageMan::deleteOneItem(int index) {
  if (index < kBuiltInCount || index >= kMaxItemCount || index >= getBgItemCount()) return false;
  // A copy, because erase moves the following items down and a reference would no longer name this
  // photo.
  const skinBgItem removed = bgItemArray_[static_cast<std::size_t>(index)];
  bgItemArray_.erase(bgItemArray_.begin() + index);
  --curBgImageUserDefCount_;
  // Keeps the same picture current when an earlier one goes. Deleting position 6 turns a current 8
  // into 7 and a current 6 into 5, the picture before it; a current 4 stays.
  if (curBgImageIndex_ >= index) --curBgImageIndex_;
  saveDataToCfg();
  if (isOwnPhotoPath(removed.bgImagePath_h) && isFile(removed.bgImagePath_h)) {
    std::error_code ec;
    std::filesystem::remove(removed.bgImagePath_h, ec);
  }
  return true;
}

bool NRSkinBgImageMan::writeImage(const std::shared_ptr<const pf::gfx::Image>& image, const std::string& path) {
  return writeImageFile(image, path) == 0;
}

int NRSkinBgImageMan::writeImageFile(const std::shared_ptr<const pf::gfx::Image>& image, const std::string& path) {
  if (!image || path.empty()) return EINVAL;
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // The last dot must belong to the file name and be followed by lowercase "png". For "a.png/x"
  // the dot lies before the slash, so JPEG is written.
  const bool png = dot != std::string::npos && (slash == std::string::npos || dot > slash) && path.substr(dot + 1) == "png";
  auto data = png ? pf::gfx::encodePNG(*image) : pf::gfx::encodeJPEG(*image, 1.0);
  if (!data || data->empty()) return EINVAL;
  const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
  return pf::core::writeFileAtomically(path, bytes, 0600);
}
