/*
 * Shows one hot spot as a tile with a thumbnail, a name and a button over the whole area, fed from
 * a banner record. The factory builds the subviews, and loading the thumbnail is a separate step
 * that can be repeated while no image has been shown. A tap reads coordinates from the banner's
 * link, puts them into a copy of the hot spot record and hands that copy to the delegate. If a
 * required part is absent or invalid, the tap has no effect.
 */
#include "map_ui/NRMapHotSpotItemView.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "app_shell/NRImageView.h"
#include "app_shell_ui/NRPushBannerInsideJumpViewController.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/PlaceTopicListRecords.h"
#include "map_ui/NRMapHotSpotItemDelegate.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

namespace {

using pf::gfx::Rect;

// The parameter `key` as a decimal number in degrees, the whole text and
// nothing else, finite and at most `limit` from zero; false (and `degrees`
// left as it was) otherwise.
bool degreesParam(const std::map<std::string, std::string>& params, const char* key, double limit, double& degrees) {
  const auto found = params.find(key);
  if (found == params.end() || found->second.empty()) return false;
  const std::string& text = found->second;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text such as "12x" stops the parser before the end and is refused. The finite test is needed
  // for "nan", since comparing NaN with the limit is false and would let it through.
  if (end != text.c_str() + text.size() || !std::isfinite(v) || std::fabs(v) > limit) return false;
  degrees = v;
  return true;
}

}  // namespace

std::shared_ptr<NRMapHotSpotItemView> NRMapHotSpotItemView::initWithLbsBanner(std::shared_ptr<NRDataBannerInfo> banner) {
  auto v = std::make_shared<NRMapHotSpotItemView>(std::move(banner));
  // A separate step because buildSubView calls shared_from_this, which does not work until a
  // shared pointer owns the object.
  v->buildSubView();
  return v;
}

NRMapHotSpotItemView::NRMapHotSpotItemView(std::shared_ptr<NRDataBannerInfo> banner)
    : pf::ui::View(Rect(0, 0, kWidth, kHeight)), lbsBanner_(std::move(banner)) {
  setBackgroundColor(pf::gfx::Color::clear());
}

NRMapHotSpotItemView::~NRMapHotSpotItemView() = default;

void NRMapHotSpotItemView::buildSubView() {
  auto background = std::make_shared<pf::ui::ImageView>(bounds());
  background->setImage(pf::gfx::imageNamed("pelto_map_hotbar_item_bg_default"));
  addSubview(background);
  // The placeholder covers the tile; a thumbnail sits inside its frame.
  thumbnailView_ = NRImageView::initWithFrame(bounds(), pf::gfx::imageNamed("pelto_map_hotbar_thumb_default"),
                                              kThumbnailImageType, "hotspot");
  thumbnailView_->setContentMode(pf::ui::ContentMode::ScaleAspectFill);
  thumbnailView_->setClipsToBounds(true);
  std::weak_ptr<NRMapHotSpotItemView> tile = std::static_pointer_cast<NRMapHotSpotItemView>(shared_from_this());
  // Runs when an image is shown: it moves the view from the full tile into the smaller frame and
  // records the success. The tile is held weakly because it owns the thumbnail view that stores
  // this handler.
  thumbnailView_->setImageShownHandler([tile](NRImageView& view) {
    view.setFrame(kThumbnailFrame);
    if (auto t = tile.lock()) t->thumbnailShown_ = true;
  });
  addSubview(thumbnailView_);
  hotSpotLabel_ = std::make_shared<pf::ui::Label>(Rect(5, 62, 94, 17));
  hotSpotLabel_->setText(lbsBanner_ ? lbsBanner_->bannerName().value_or("") : "");
  hotSpotLabel_->setTextColor(pf::gfx::Color::white());
  hotSpotLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  hotSpotLabel_->setFont(pf::gfx::Font::boldSystemFont(14));
  hotSpotLabel_->setBackgroundColor(pf::gfx::Color::rgba(0, 0, 0, 0.4));
  addSubview(hotSpotLabel_);
  button_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  button_->setFrame(bounds());
  // Without the glow image the button simply has no highlighted background.
  if (auto glow = pf::gfx::imageNamed("pelto_map_hotbar_item_highlight"))
    button_->setBackgroundImage(glow->stretchableImage(5, 5), pf::ui::kControlStateHighlighted);
  std::weak_ptr<NRMapHotSpotItemView> weak = std::static_pointer_cast<NRMapHotSpotItemView>(shared_from_this());
  button_->addTarget(
      weak,
      [weak](pf::ui::Control&, const pf::ui::Event*) {
        if (auto v = weak.lock()) v->buttonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  // Added last and as large as the tile, so it lies over the picture and label and receives their
  // taps.
  addSubview(button_);
}

// Cuts a known size off the end of a URL path and returns other URLs unchanged. For a path
// /pic/460/ the trailing slash is skipped, the segment 460 is found in the list, and the text is
// cut before its slash, leaving /pic. A path /pic/photo stays as it is.
std::optional<std::string> NRMapHotSpotItemView::fixedThumbnailUrl(const std::optional<std::string>& url) {
  if (!url) return std::nullopt;
  const std::string& s = *url;
  // The path starts after the scheme's "//" and the host.
  std::size_t pathStart = 0;
  if (auto scheme = s.find("://"); scheme != std::string::npos) {
    pathStart = s.find('/', scheme + 3);
    // A host without a path has no segment to examine.
    if (pathStart == std::string::npos) return s;
  }
  auto isSep = [](char c) { return c == '/' || c == '\\'; };
  std::size_t end = s.size();
  // Trailing separators (one or several, which count as one): the segment
  // examined is the one before them.
  while (end > pathStart + 1 && isSep(s[end - 1])) --end;
  std::size_t start = end;
  while (start > pathStart && !isSep(s[start - 1])) --start;
  // No separator was found before the segment, as with a bare "460", so there is nothing to cut it
  // from.
  if (start <= pathStart) return s;
  static const char* const kSizes[] = {"2000", "460", "320", "240", "160", "120", "60", "150", "216"};
  const std::string segment = s.substr(start, end - start);
  for (const char* size : kSizes)
    if (segment == size) return s.substr(0, start - 1);
  return s;
}

void NRMapHotSpotItemView::loadThumbnail() {
  if (!lbsBanner_) return;
  const auto fixed = fixedThumbnailUrl(lbsBanner_->picUrl());
  // The shortened URL is written back to the banner, which is shared, so other holders of the same
  // object see it too.
  lbsBanner_->setPicUrl(fixed);
  // A missing and an empty URL are treated alike, and both go to the image view as no URL.
  if (!fixed || fixed->empty()) {
    thumbnailView_->loadImageWithUrl(std::nullopt, kThumbnailSize);
    return;
  }
  thumbnailView_->loadImageWithUrl(fixed, kThumbnailSize);
}

void NRMapHotSpotItemView::loadThumbnailIfLacking() {
  // The flag is set by the shown handler alone, so a load that brought no image can be tried again
  // through here.
  if (!thumbnailShown_) loadThumbnail();
}

void NRMapHotSpotItemView::buttonClicked() {
  // Requires link type 3 and a hot spot record, because the record is the base for what the
  // delegate receives.
  if (!lbsBanner_ || lbsBanner_->linkType() != 3 || !hotSpotRecord_) return;
  const auto link = NRPushBannerInsideJumpViewController::sharedInstance()->parsePushBannerUrl(lbsBanner_->linkUrl());
  if (!link || link->module != "passthrough" || !link->params) return;
  const auto& params = *link->params;
  double lat = 0, lon = 0;
  // Both coordinates must be valid, so a record never goes out with just one of them.
  if (!degreesParam(params, "latitude", 90, lat) || !degreesParam(params, "longitude", 180, lon)) return;
  auto gps = std::make_shared<NRDataGpsInfo>();
  // Degrees become whole millionths, with the rest cut off toward zero: 12.5 gives 12500000. The
  // range check above keeps the values within 180000000 either way.
  gps->setLatitude(static_cast<std::int64_t>(lat * 1000000));
  gps->setLongitude(static_cast<std::int64_t>(lon * 1000000));
  gps->setMchtName(lbsBanner_->bannerName());
  // A copy: the message-info list the record came from stays as it was.
  auto record = hotSpotRecord_->copy();
  record->setGpsInfo(gps);
  // The delegate is held weakly; if it is gone, the prepared copy is dropped.
  if (auto d = delegate_.lock()) d->hotSpotSelected(record);
}
