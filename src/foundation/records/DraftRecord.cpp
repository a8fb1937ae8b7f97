#include "foundation/DraftRecord.h"

#include <string_view>

#include "foundation/NSPathEx.h"
#include "pf/core/AtomicFile.h"

namespace {

// The picture file of a draft: the folder followed by the index and ".png".
// The index is printed as a signed 32-bit number, as the names of existing
// draft files were formed.
std::string imageFileFor(std::uint32_t idx) {
  return NSPathEx::draftImagePath() + std::to_string(static_cast<std::int32_t>(idx)) + ".png";
}

}  // namespace

double NRDraftType::saveDateDouble() const { return saveDate_ ? saveDate_->secondsSince1970 : 0.0; }

void NRDraftType::setSaveDateDouble(double seconds) { saveDate_ = pf::core::Date{seconds}; }

NROptString NRDraftType::imagePath() const {
  if (!image_) return std::nullopt;
  std::string path = imageFileFor(idx_);
  const std::string_view bytes(reinterpret_cast<const char*>(image_->data()), image_->size());
  if (pf::core::writeFileAtomically(path, bytes) != 0) return std::nullopt;
  return path;
}

void NRDraftType::setImagePath(const NROptString& path) {
  if (!path) return;
  auto contents = pf::core::readWholeFile(imageFileFor(idx_));
  if (!contents) {
    image_.reset();
    imageMissing_ = true;
    return;
  }
  imageMissing_ = false;
  image_ = NRBytes(contents->begin(), contents->end());
}

void NRDraftType::setStoredImage(NROptBytes image) {
  imageMissing_ = !image;
  image_ = std::move(image);
}

int NRDraftType::compare(const NRDraftType& other) const {
  if (!saveDate_ || !other.saveDate_) {
    if (saveDate_) return -1;       // only this draft is dated: it is the newer one
    if (other.saveDate_) return 1;  // only the other is dated
    return 0;
  }
  const double mine = saveDate_->secondsSince1970, theirs = other.saveDate_->secondsSince1970;
  if (mine < theirs) return 1;
  if (mine > theirs) return -1;
  return 0;
}
