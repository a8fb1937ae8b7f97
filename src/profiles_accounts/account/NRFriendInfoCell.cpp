/*
 * Shows an account in a row 480 wide, with face, badge, nickname, "@" id, follower count and a
 * relation text at the right. showFansNum_ chooses the layout: the count on the second line with
 * the id beside the nickname, or the id alone on the second line. A cell from initDefaultWithStyle
 * stays blank until resetData gives it an account. The build takes the face from the cache if it
 * is there; loadFaceImage requests it, and faceIconRequest_ holds that one request.
 */
#include "profiles_accounts/NRFriendInfoCell.h"

#include "../common/AccountRowFace.h"
#include "foundation/AccountRecords.h"
#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "storage/NRImagesManagerV2.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

Color rgbInFriendInfoCell(int r, int g, int b) { return Color::rgba(r / 255.0, g / 255.0, b / 255.0, 1); }

}  // namespace

std::shared_ptr<NRFriendInfoCell> NRFriendInfoCell::initWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                                                    bool showFansNum,
                                                                    const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRFriendInfoCell>(showFansNum, reuseIdentifier);
  cell->initViewsWithAccount(account);
  return cell;
}

std::shared_ptr<NRFriendInfoCell> NRFriendInfoCell::initDefaultWithStyle(bool showFansNum,
                                                                         const std::string& reuseIdentifier) {
  return std::make_shared<NRFriendInfoCell>(showFansNum, reuseIdentifier);
}

NRFriendInfoCell::NRFriendInfoCell(bool showFansNum, const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value2, reuseIdentifier), showFansNum_(showFansNum) {
  setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
  setFrame(Rect(0, 0, 480, kHeight));
}

NRFriendInfoCell::~NRFriendInfoCell() { cancelFace(); }

void NRFriendInfoCell::initViewsWithAccount(const std::shared_ptr<NRDataSimpleAccount>& account) {
  simpleAccount_ = account;
  // Set before the null check, so a row without an account still has its full size.
  setBounds(Rect(0, 0, 480, kHeight));
  if (!account) return;
  faceIconView_ = std::make_shared<pf::ui::ImageView>(Rect(15, 15, 50, 50));
  faceIconView_->setImage(pf::gfx::imageNamed("defaultface.png"));
  faceIconView_->setClipsToBounds(true);
  faceIconView_->layer()->setCornerRadius(4);
  // The badge covers 53 to 69 both ways and the face ends at 65, so it sticks out by 4 at the
  // lower right corner.
  vipIconView_ = std::make_shared<pf::ui::ImageView>(Rect(65 - 12, 65 - 12, 16, 16));
  vipIconView_->setImage(pf::gfx::imageNamed("icon_authen_user.png"));
  vipIconView_->setHidden(account->isVIP() == 0);

  nickName_ = std::make_shared<pf::ui::Label>();
  nickName_->setText(account->nickName().value_or(""));
  nickName_->setTextColor(rgbInFriendInfoCell(92, 119, 158));
  nickName_->setFont(pf::gfx::Font::boldSystemFont(18));
  nickName_->setBackgroundColor(Color::clear());
  accountId_ = std::make_shared<pf::ui::Label>();
  accountId_->setText(std::string("@").append(account->accountId().value_or("")));
  accountId_->setTextColor(rgbInFriendInfoCell(195, 195, 195));
  accountId_->setFont(pf::gfx::Font::systemFont(18));
  accountId_->setBackgroundColor(Color::clear());
  fansInfo_ = std::make_shared<pf::ui::Label>(Rect(80, 46, 320, 20));
  // The localized text serves as the format string, so each translation needs a placeholder that
  // fits followerAmount().
  const std::string format = pf::core::Bundle::mainBundle()->localizedStringForKey("format_follower");
  fansInfo_->setText(pf::core::format(format, account->followerAmount()));
  fansInfo_->setTextColor(rgbInFriendInfoCell(51, 51, 51));
  fansInfo_->setFont(pf::gfx::Font::systemFont(18));
  fansInfo_->setBackgroundColor(Color::clear());

  // Widths within 220 (nickname) and 200 (id), cut at the tail.
  // One line each, cut at the tail: the widths of what is drawn.
  const double n = std::min(220.0, pf::gfx::sizeWithFont(nickName_->text(), *nickName_->font(), pf::gfx::Size{220, 1},
                                                         pf::gfx::LineBreakMode::TruncateTail).width);
  const double d = std::min(200.0, pf::gfx::sizeWithFont(accountId_->text(), *accountId_->font(), pf::gfx::Size{200, 1},
                                                         pf::gfx::LineBreakMode::TruncateTail).width);
  nickName_->setFrame(Rect(80, 15, n, 20));
  // With the count shown, the id follows the nickname after a gap of 12: a nickname 100 wide puts
  // it at 80 + 100 + 12 = 192. Otherwise the id takes the same frame as the count, which is why
  // the count must then be hidden.
  if (showFansNum_) {
    fansInfo_->setHidden(false);
    accountId_->setFrame(Rect(80 + n + 12, 15, d, 20));
  } else {
    fansInfo_->setHidden(true);
    accountId_->setFrame(Rect(80, 46, 320, 20));
  }
  // Spans the whole row less 10 at the right, where its text is aligned; the clear background lets
  // the labels under it show. It has no text until setRelationType is called.
  relation_ = std::make_shared<pf::ui::Label>(Rect(0, 0, 480 - 10, kHeight));
  relation_->setFont(pf::gfx::Font::systemFont(12));
  relation_->setTextAlignment(pf::gfx::TextAlignment::Right);
  relation_->setTextColor(rgbInFriendInfoCell(195, 195, 195));
  relation_->setBackgroundColor(Color::clear());

  addSubview(faceIconView_);
  addSubview(vipIconView_);
  addSubview(nickName_);
  addSubview(accountId_);
  addSubview(fansInfo_);
  addSubview(relation_);
  loadFaceImageFromCache();
  setNeedsDisplay();
}

// Each view leaves its parent before the pointer is dropped, since the parent holds its own
// reference and would go on drawing it.
void NRFriendInfoCell::removeViews() {
  for (auto* view : {&faceIconView_, &vipIconView_}) {
    if (*view) (*view)->removeFromSuperview();
    view->reset();
  }
  for (auto* label : {&nickName_, &accountId_, &fansInfo_, &relation_}) {
    if (*label) (*label)->removeFromSuperview();
    label->reset();
  }
}

// A null account empties the row. The relation label is rebuilt too, so setRelationType has to be
// called again after each reset.
void NRFriendInfoCell::resetData(const std::shared_ptr<NRDataSimpleAccount>& account) {
  simpleAccount_.reset();
  removeViews();
  initViewsWithAccount(account);
}

// Before the views exist the text is dropped, not kept for later.
void NRFriendInfoCell::setRelationType(const std::string& text) {
  if (relation_) relation_->setText(text);
}

void NRFriendInfoCell::loadFaceImageFromCache() {
  if (!simpleAccount_ || !faceIconView_) return;
  const auto url = simpleAccount_->faceUrl();
  if (!url || url->empty()) return;
  if (auto image = NRImagesManagerV2::sharedInstance()->getCachedImageFromURL(url, kFaceSize, 0))
    faceIconView_->setImage(image);
}

void NRFriendInfoCell::loadFaceImage() {
  if (!simpleAccount_) return;
  const auto url = simpleAccount_->faceUrl();
  if (!url || url->empty()) return;
  loadFaceIcon(url);
}

void NRFriendInfoCell::cancelFace() {
  if (!faceIconRequest_) return;
  NRImagesManagerV2::sharedInstance()->cancelRequestTarget(static_cast<const void*>(this), faceIconRequest_);
  faceIconRequest_.reset();
}

// Cancelling first keeps one request per row. The context is made from the id text as it stands
// now, or from an empty string if the row has no views.
void NRFriendInfoCell::loadFaceIcon(const std::optional<std::string>& url) {
  cancelFace();
  if (!url || url->empty()) return;
  // The cell must be owned by a shared_ptr here, as both factories ensure. If the row is destroyed
  // while the request runs, the weak pointer makes the callback do nothing.
  std::weak_ptr<NRFriendInfoCell> weak = std::static_pointer_cast<NRFriendInfoCell>(shared_from_this());
  std::shared_ptr<pf::gfx::Image> image;
  faceIconRequest_ = NRImagesManagerV2::sharedInstance()->getImage(
      &image, url, kFaceSize, false, 0, static_cast<const void*>(this),
      [weak](const pf::core::Notification& n) {
        if (auto cell = weak.lock()) cell->faceIconFinish(n);
      },
      {}, nrprofile::accountRowFaceContext(accountId_ ? accountId_->text() : std::string()));
  if (image && faceIconView_) faceIconView_->setImage(image);
}

void NRFriendInfoCell::faceIconFinish(const pf::core::Notification& n) {
  // The row may have been reset while the request ran, so views and account are tested again
  // before the picture is set.
  cancelFace();
  if (!faceIconView_ || !accountId_ || !simpleAccount_) return;
  if (auto image = nrprofile::accountRowFace(n, accountId_->text(), simpleAccount_->faceUrl())) faceIconView_->setImage(image);
}

void NRFriendInfoCell::setSelected(bool selected, bool animated) {
  pf::ui::TableViewCell::setSelected(selected, animated);
  // Taken from the argument, so the colour matches the new state, unlike a reading of isSelected()
  // before the base call.
  setBackgroundColor(selected ? NRUtils::colorWithRGB(0, 0.06) : Color::clear());
}

void NRFriendInfoCell::setHighlighted(bool highlighted, bool animated) {
  pf::ui::TableViewCell::setHighlighted(highlighted, animated);
}

void NRFriendInfoCell::drawRect(pf::gfx::BitmapContext& context, const Rect& rect) {
  pf::ui::TableViewCell::drawRect(context, rect);
  // Saving and restoring keeps the stroke colour and width from reaching later drawing in the same
  // context.
  context.saveGState();
  context.setStrokeColor(NRUtils::colorWithRGB(0, 0.08));
  context.setLineWidth(1);
  context.beginPath();
  // Half a point above the bottom edge, a stroke of width 1 fills the last point exactly: at a
  // height of 80 it runs along 79.5 and covers 79 to 80.
  context.moveTo(rect.origin.x, rect.origin.y + rect.size.height - 0.5);
  context.lineTo(rect.origin.x + rect.size.width, rect.origin.y + rect.size.height - 0.5);
  context.strokePath();
  context.restoreGState();
}
