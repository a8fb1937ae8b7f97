#pragma once
// NRSkinBgImageMan: the root page's background picture (the skin) chosen per
// account among four built-in pictures and up to five photos of the
// account's own.
//
// Items 0 to 3 are built in ("base<i>_h.png" landscape, "base<i>_v.png"
// portrait, "base<i>_thumb.png" thumbnail, named pictures of the bundle);
// items 4 to 8 are own photos, one JPEG file each in the Documents folder
// named "ubg" + the account id (encoded as for store files) + a number that
// only grows (never behind a photo in use) + "_h.jpg", used for both
// orientations.
//
// The choice is kept in the settings store's per-account dictionary
// (NRConfig getBgImageParameter / setBgImageParameter) under "curbgindex",
// "usedefcount", "usemaxindex", "userepindex" and "usedefbg0".."usedefbg4"
// (the photos' full paths, "" for none). A stored path counts only when it
// names one of this account's photo files: in the present Documents folder,
// or, when the folder moved, the file of the same name found there. Paths
// that name anything else are neither read nor deleted.
//
// After the seasonal moment (2011-12-23 16:00:00 GMT, read on the injectable
// clock) a stored non-zero "userepindex" shows "base5_*.png" in place of
// built-in item 1 (or 3 when it is 3), in memory only.
//
// One shared manager, for the account current when it was made; the
// application drops it on every change of account. Creation and release run
// under a lock; everything else on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pf/core/Object.h"
#include "pf/core/Value.h"
#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class Image;
class NamedImageCache;
}  // namespace pf::gfx

// One background: bundle picture names for built-in items, a full file path
// (the same for both) for own photos.
struct skinBgItem {
  std::string bgImagePath_h;
  std::string bgImagePath_v;
};

class NRSkinBgImageMan : public pf::core::Object {
 public:
  static constexpr int kBuiltInCount = 4;
  static constexpr int kMaxUserCount = 5;
  static constexpr int kMaxItemCount = kBuiltInCount + kMaxUserCount;
  // 2011-12-23 16:00:00 GMT.
  static constexpr double kSeasonalMoment = 1324656000.0;
  static constexpr const char* kSeasonalPictureH = "base5_h.png";
  static constexpr const char* kSeasonalPictureV = "base5_v.png";

  // What a manager works on; empty members take the Documents folder, the
  // current account and the bundle's shared named-picture cache.
  struct Options {
    std::optional<std::string> documentsDirectory;
    std::optional<std::string> accountId;
    std::optional<std::string> bundleDirectory;
  };

  static std::shared_ptr<NRSkinBgImageMan> sharedInstance();
  static void releaseSharedInstance();
  // Whether a shared manager exists now (tests).
  static bool hasSharedInstance();

  explicit NRSkinBgImageMan(Options options = {});
  ~NRSkinBgImageMan() override;

  // Portrait picture for orientations 1 and 2, landscape otherwise.
  std::shared_ptr<pf::gfx::Image> getMainBgImage(int orientation);
  std::shared_ptr<pf::gfx::Image> getThumbBgImage(int index, pf::gfx::Size size);
  std::shared_ptr<pf::gfx::Image> getSelfDefineBgImageByIndex(int index);
  int getBgItemCount() const { return static_cast<int>(bgItemArray_.size()); }
  int curBgImageIndex() const { return curBgImageIndex_; }
  // YES when the choice changed; `saveError`, when given, holds the errno of
  // a settings write that did not keep it (the choice holds for this run).
  bool switchBgImage(int index, int* saveError = nullptr);
  // YES when the photo was written and the settings file keeps it; else
  // nothing is added (the number is used up) and `error`, when given, holds
  // the errno of the write that failed (0 when nothing was written: no
  // picture, no room among the items, no file name for the account).
  bool addOneItem(const std::shared_ptr<const pf::gfx::Image>& image, int* error = nullptr);
  // Own photos only (4 to 8): a built-in item is never removed.
  bool deleteOneItem(int index);
  // PNG when the extension is exactly "png", else JPEG of quality 1.0,
  // written atomically; YES only when the file was written.
  static bool writeImage(const std::shared_ptr<const pf::gfx::Image>& image, const std::string& path);
  // The same write giving its errno (0 when written, EINVAL for nothing to write).
  static int writeImageFile(const std::shared_ptr<const pf::gfx::Image>& image, const std::string& path);
  void serviceWillEnterForeground() { checkAndChengeSkin(); }

  void loadBgImageData();
  void loadDataFromCfg();
  // False when the settings file could not be written.
  bool saveDataToCfg();
  void checkAndChengeSkin();
  void clearBgImageData() { bgItemArray_.clear(); }
  pf::core::Dictionary getMutableImageDic() const;
  // The own photo's path for a number; none when the account id cannot name a file.
  std::optional<std::string> getUserBgImagePath(int number) const;
  // The same file name in the present Documents folder.
  std::string getNewImagePath(std::string_view path) const;

  const std::vector<skinBgItem>& bgItems() const { return bgItemArray_; }
  int curBgImageUserDefCount() const { return curBgImageUserDefCount_; }
  int curBgImageUserMaxIndex() const { return curBgImageUserMaxIndex_; }
  int curBgImageReplaceedIndex() const { return curBgImageReplaceedIndex_; }
  const std::optional<std::string>& accountId() const { return accountId_; }
  const std::string& documentsDirectory() const { return documentsDirectory_; }

 private:
  std::shared_ptr<pf::gfx::Image> namedImage(const std::string& name);
  std::shared_ptr<pf::gfx::Image> fileImage(const std::string& path) const;
  // Whether the file name is one of this account's photo files.
  bool isOwnPhotoName(std::string_view name) const;
  // Whether the path is one of this account's photo files in the present Documents folder.
  bool isOwnPhotoPath(std::string_view path) const;
  // The number in one of this account's photo paths; -1 for any other path.
  int photoNumber(std::string_view path) const;

  std::string documentsDirectory_;
  std::optional<std::string> accountId_;
  std::optional<std::string> encodedAccount_;
  std::unique_ptr<pf::gfx::NamedImageCache> ownImageCache_;

  std::int32_t curBgImageIndex_ = 0;
  std::int32_t curBgImageUserDefCount_ = 0;
  std::int32_t curBgImageUserMaxIndex_ = 0;
  std::int32_t curBgImageReplaceedIndex_ = 0;
  std::vector<skinBgItem> bgItemArray_;
};
