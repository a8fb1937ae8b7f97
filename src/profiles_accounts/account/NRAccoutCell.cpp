/*
 * Builds a table row for one account: face, badge, nickname, "@" id, and a check mark kept ready
 * as accessory view. initViewsWithAccount creates the views, and resetData discards and rebuilds
 * them for another account. The face starts as a bundled default, gives way at once to a cached
 * picture, and is requested only through loadFaceImage. faceIconRequestContext_ stands for the
 * request under way, and cancelFace clears it on a new load, on completion and on destruction.
 */
#include "profiles_accounts/NRAccoutCell.h"

#include <algorithm>

#include "../common/AccountRowFace.h"
#include "foundation/AccountRecords.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/UiTypes.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

// Dividing by 255.0 keeps the fraction: 51 gives 0.2, where integer division would give 0.
Color rgbInAccoutCell(int r, int g, int b) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

// Width of one tail-cut line, never above limit: a text 90 wide within 220 gives 90, a long one at
// most 220.
double cutWidth(const std::string& text, const pf::gfx::Font& font, double limit) {
  return std::min(limit, pf::gfx::sizeWithFont(text, font, pf::gfx::Size{limit, 1}, pf::gfx::LineBreakMode::TruncateTail).width);
}

}  // namespace

std::shared_ptr<NRAccoutCell> NRAccoutCell::initWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                                            const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRAccoutCell>(reuseIdentifier);
  cell->initViewsWithAccount(account);
  return cell;
}

NRAccoutCell::NRAccoutCell(const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value2, reuseIdentifier) {
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleLeftMargin);
}

NRAccoutCell::~NRAccoutCell() { cancelFace(); }

void NRAccoutCell::initViewsWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account) {
  simpleAccount_ = account;
  // Without an account no views are made; the other methods test the view pointers for that case.
  if (!account) return;
  auto content = contentView();
  faceIconView_ = std::make_shared<pf::ui::ImageView>(Rect(10, 10, 40, 40));
  faceIconView_->setImage(pf::gfx::imageNamed("defaultface.png"));
  faceIconView_->layer()->setCornerRadius(4);
  faceIconView_->setClipsToBounds(true);
  // The badge spans 40 to 56 across and 38 to 54 down, so it hangs over the lower right corner of
  // the face, which ends at 50. It goes into the content view and not into the face, which would
  // clip it.
  vipIconView_ = std::make_shared<pf::ui::ImageView>(Rect(50 - 10, 50 - 12, 16, 16));
  vipIconView_->setImage(pf::gfx::imageNamed("icon_authen_user.png"));
  vipIconView_->setHidden(account->isVIP() == 0);

  nickName_ = std::make_shared<pf::ui::Label>();
  nickName_->setText(account->nickName().value_or(""));
  nickName_->setTextColor(rgbInAccoutCell(51, 51, 51));
  nickName_->setFont(pf::gfx::Font::boldSystemFont(18));
  nickName_->setBackgroundColor(Color::clear());
  accountId_ = std::make_shared<pf::ui::Label>();
  accountId_->setText(std::string("@").append(account->accountId().value_or("")));
  accountId_->setTextColor(rgbInAccoutCell(195, 195, 195));
  accountId_->setFont(pf::gfx::Font::systemFont(16));
  accountId_->setBackgroundColor(Color::clear());
  // The nickname measured in bold 18 within 220, the account text in 18 within 200.
  const double n = cutWidth(nickName_->text(), *pf::gfx::Font::boldSystemFont(18), 220);
  const double d = cutWidth(accountId_->text(), *pf::gfx::Font::systemFont(18), 200);
  nickName_->setFrame(Rect(50 + 15, 10, n, 20));
  accountId_->setFrame(Rect(50 + 15, 30, d, 20));

  // Not added to the content view: setHighlighted hands it over as the accessory view when
  // hadAccessory_ is set.
  accessoryImageView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 20, 20));
  accessoryImageView_->setImage(pf::gfx::imageNamed("check_mark.png"));

  content->addSubview(faceIconView_);
  content->addSubview(vipIconView_);
  content->addSubview(nickName_);
  content->addSubview(accountId_);
  loadFaceImageFromCache();
}

void NRAccoutCell::removeViews() {
  for (auto* view : {&faceIconView_, &vipIconView_, &accessoryImageView_}) {
    if (*view) (*view)->removeFromSuperview();
    view->reset();
  }
  for (auto* label : {&nickName_, &accountId_}) {
    if (*label) (*label)->removeFromSuperview();
    label->reset();
  }
  setAccessoryView(nullptr);
}

// A null account leaves the row as it was. The old views must go first, because
// initViewsWithAccount overwrites the pointers and the former views would stay in the content
// view.
void NRAccoutCell::resetData(const std::shared_ptr<NRDataSimpleAccount>& account) {
  if (!account) return;
  removeViews();
  simpleAccount_.reset();
  initViewsWithAccount(account);
}

void NRAccoutCell::loadFaceImageFromCache() {
  if (!simpleAccount_ || !faceIconView_) return;
  const auto url = simpleAccount_->faceUrl();
  if (!url || url->empty()) return;
  // On a miss the default face set earlier stays.
  if (auto image = NRImagesManagerV2::sharedInstance()->getCachedImageFromURL(url, kFaceSize, 0))
    faceIconView_->setImage(image);
}

void NRAccoutCell::loadFaceImage() {
  if (!simpleAccount_) return;
  const auto url = simpleAccount_->faceUrl();
  if (url && !url->empty()) loadFaceIcon(url);
}

// Works from the raw this pointer, without shared_from_this, so the destructor can call it too.
void NRAccoutCell::cancelFace() {
  if (!faceIconRequestContext_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequestContext_);
  faceIconRequestContext_.reset();
}

void NRAccoutCell::loadFaceIcon(const std::optional<std::string>& url) {
  cancelFace();
  if (!url || url->empty()) return;
  // The callback holds the cell weakly, so a pending request doesn't keep a discarded row alive.
  std::weak_ptr<NRAccoutCell> weak = std::static_pointer_cast<NRAccoutCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  faceIconRequestContext_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, kFaceSize, false, 0, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->faceIconFinish(n);
      },
      {}, nrprofile::accountRowFaceContext(accountId_ ? accountId_->text() : std::string()));
  if (image && faceIconView_) faceIconView_->setImage(image);
}

void NRAccoutCell::faceIconFinish(const pf::core::Notification& n) {
  // The finished request is dropped even if the checks below end the method. The row may have been
  // given another account since the request began, so its present id text and URL go to
  // accountRowFace.
  cancelFace();
  if (!faceIconView_ || !accountId_ || !simpleAccount_) return;
  if (auto image = nrprofile::accountRowFace(n, accountId_->text(), simpleAccount_->faceUrl())) faceIconView_->setImage(image);
}

void NRAccoutCell::setSelected(bool selected, bool animated) {
  // The colour follows the state before the change.
  setBackgroundColor(isSelected() ? rgbInAccoutCell(223, 230, 236) : rgbInAccoutCell(248, 248, 248));
  // The base call comes last, because isSelected() above must still report the former state.
  pf::ui::TableViewCell::setSelected(selected, animated);
}

void NRAccoutCell::setHighlighted(bool highlighted, bool animated) {
  pf::ui::TableViewCell::setHighlighted(highlighted, animated);
  setAccessoryView(hadAccessory_ ? accessoryImageView_ : nullptr);
  setNeedsDisplay();
}
