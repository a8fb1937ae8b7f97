/*
 * Builds a table row with one account's face, VIP badge, nickname and id. Creation and resetData
 * both run setBgView and then initViewsWithAccount, which makes the subviews anew and takes the
 * face from the cache alone. loadFaceImage is the separate step that may start a request; the id
 * label's text ties the answer to the account on show.
 */
#include "compose/NRAccountCacheCell.h"

#include "ComposeSupport.h"
#include "FaceLoader.h"
#include "foundation/AccountRecords.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

std::shared_ptr<NRAccountCacheCell> NRAccountCacheCell::initWithAccount(std::shared_ptr<NRDataSimpleAccount> account,
                                                                        const std::string& reuseIdentifier) {
  auto cell = std::make_shared<NRAccountCacheCell>(reuseIdentifier);
  cell->setBgView();
  cell->initViewsWithAccount(std::move(account));
  return cell;
}

NRAccountCacheCell::NRAccountCacheCell(const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value2, reuseIdentifier),
      face_(std::make_unique<compose::FaceLoader>(this)) {}
NRAccountCacheCell::~NRAccountCacheCell() = default;

std::optional<std::string> NRAccountCacheCell::faceIconRequestContext() const { return face_->pending(); }

void NRAccountCacheCell::setBgView() {
  const Rect b = bounds();
  auto bg = std::make_shared<pf::ui::ImageView>(compose::stretchable("cellviewbg.png", 5, 30));
  bg->setFrame(b);
  setBackgroundView(bg);
  auto selected = std::make_shared<pf::ui::ImageView>(compose::stretchable("msgCellViewSelectBg.png", 20, 20));
  selected->setFrame(b);
  setSelectedBackgroundView(selected);
}

void NRAccountCacheCell::initViewsWithAccount(std::shared_ptr<NRDataSimpleAccount> account) {
  simpleAccount_ = std::move(account);
  setBounds(Rect(0, 0, 320, 60));
  faceIcon_ = compose::image("defaultface.png");
  faceIconView_ = std::make_shared<pf::ui::ImageView>(faceIcon_);
  faceIconView_->setFrame(Rect(10, 10, 40, 40));
  faceIconView_->layer()->setCornerRadius(4);
  faceIconView_->layer()->setMasksToBounds(true);
  addSubview(faceIconView_);
  vipIconView_ = std::make_shared<pf::ui::ImageView>(compose::image("icon_authen_user.png"));
  // The badge sits on the face's lower right corner: the face ends at 10 + 40 = 50, the badge runs
  // from 38 to 54, so it sticks out by 4 points.
  vipIconView_->setFrame(Rect(38, 38, 16, 16));
  // The badge view exists for each account and is merely hidden when the account is missing or not
  // VIP.
  vipIconView_->setHidden(!(simpleAccount_ && simpleAccount_->isVIP() != 0));
  addSubview(vipIconView_);
  nickName_ = std::make_shared<pf::ui::Label>(Rect(60, 12, 160, 20));
  nickName_->setText(simpleAccount_ ? simpleAccount_->nickName().value_or("") : std::string());
  nickName_->setFont(pf::gfx::Font::boldSystemFont(16));
  nickName_->setTextColor(compose::rgb(0x0B72AB));
  nickName_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(nickName_);
  accountId_ = std::make_shared<pf::ui::Label>(Rect(60, 35, 160, 12));
  accountId_->setText(std::string("@").append(simpleAccount_ ? simpleAccount_->accountId().value_or("") : std::string()));
  accountId_->setFont(pf::gfx::Font::systemFont(12));
  accountId_->setTextColor(compose::rgb(0xA4BACA));
  accountId_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(accountId_);
  loadFaceImageFromCache();
}

void NRAccountCacheCell::loadFaceImageFromCache() {
  // Without an account, a URL or a cache entry this yields null, and the default face set by
  // initViewsWithAccount stays.
  if (auto cached = compose::FaceLoader::cached(simpleAccount_ ? simpleAccount_->faceUrl() : std::nullopt)) {
    faceIcon_ = cached;
    faceIconView_->setImage(cached);
  }
}

void NRAccountCacheCell::resetData(std::shared_ptr<NRDataSimpleAccount> account) {
  // The old request goes before the views are replaced. The context check alone would let its
  // answer through when the new record has the same id.
  face_->cancel();
  // Walks a copy, because removeFromSuperview changes the subview list. The content view and both
  // backgrounds are spared: they belong to the table cell itself, and setBgView replaces the
  // backgrounds right after.
  for (auto& v : std::vector<std::shared_ptr<pf::ui::View>>(subviews()))
    if (v != backgroundView() && v != selectedBackgroundView() && v != contentView()) v->removeFromSuperview();
  setBgView();
  initViewsWithAccount(std::move(account));
}

void NRAccountCacheCell::loadFaceImage() {
  const auto url = simpleAccount_ ? simpleAccount_->faceUrl() : std::nullopt;
  if (!url || url->empty()) return;
  // The cell must already be owned by a shared_ptr here. The callbacks hold it weakly, so a
  // waiting request does not keep the cell alive.
  std::weak_ptr<NRAccountCacheCell> weak = std::static_pointer_cast<NRAccountCacheCell>(shared_from_this());
  face_->load(
      url, accountId_->text(),
      [weak] {
        auto s = weak.lock();
        // An empty string cannot equal the context, which starts with "@", so nothing is shown for
        // a cell that is gone.
        return s ? s->accountId_->text() : std::string();
      },
      [weak](const std::shared_ptr<const pf::gfx::Image>& image) {
        if (auto s = weak.lock()) {
          s->faceIcon_ = image;
          s->faceIconView_->setImage(image);
        }
      });
}

void NRAccountCacheCell::setSelected(bool selected, bool animated) {
  pf::ui::TableViewCell::setSelected(selected, animated);
  // Runs after the base class has applied the selection, so the clear label backgrounds have the
  // last word and the row's own background shows through.
  textLabel()->setBackgroundColor(pf::gfx::Color::clear());
  detailTextLabel()->setBackgroundColor(pf::gfx::Color::clear());
}
