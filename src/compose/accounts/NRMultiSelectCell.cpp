/*
 * Builds a selectable account row with a mark, face, optional VIP badge, nickname and id, and
 * keeps its subviews when another account arrives. Creation and resetData store the account first,
 * then layoutByStyle creates what is missing and places it, and showRecord fills the labels. The
 * face comes last, because its request takes the id label's text as context. The mark is set from
 * outside through setIsMark.
 */
#include "compose/NRMultiSelectCell.h"

#include "ComposeSupport.h"
#include "FaceLoader.h"
#include "foundation/AccountRecords.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

namespace {
constexpr std::uint32_t kNickColour = 0x0B72AB;
constexpr std::uint32_t kIdColour = 0xA4BACA;
}  // namespace

std::shared_ptr<NRMultiSelectCell> NRMultiSelectCell::initWithAccount(std::shared_ptr<NRDataSimpleAccount> account,
                                                                      const std::string& reuseIdentifier, int style) {
  auto cell = std::make_shared<NRMultiSelectCell>(reuseIdentifier);
  cell->setBgView();
  cell->simpleAccount_ = std::move(account);
  cell->style_ = style;
  cell->setBounds(Rect(0, 0, 320, 60));
  cell->layoutByStyle(1);
  cell->showRecord();
  // A new cell looks in the cache before asking for the face, while resetData goes straight to
  // loadFaceImage.
  cell->loadFaceImageFromCache();
  return cell;
}

NRMultiSelectCell::NRMultiSelectCell(const std::string& reuseIdentifier)
    : pf::ui::TableViewCell(pf::ui::TableViewCellStyle::Value1, reuseIdentifier),
      face_(std::make_unique<compose::FaceLoader>(this)) {}

NRMultiSelectCell::~NRMultiSelectCell() = default;

std::optional<std::string> NRMultiSelectCell::faceIconRequestContext() const { return face_->pending(); }

void NRMultiSelectCell::setBgView() {
  const Rect b = bounds();
  auto bg = std::make_shared<pf::ui::ImageView>(compose::stretchable("cellviewbg.png", 5, 30));
  bg->setFrame(b);
  setBackgroundView(bg);
  auto selected = std::make_shared<pf::ui::ImageView>(compose::stretchable("msgCellViewSelectBg.png", 20, 20));
  selected->setFrame(b);
  setSelectedBackgroundView(selected);
}

// Can run again on the same cell: each view is created once and afterwards only moved. The frames
// build on each other from left to right, so the order of the steps matters.
void NRMultiSelectCell::layoutByStyle(int) {
  if (!selectView_) {
    selectView_ = std::make_shared<pf::ui::ImageView>(compose::image("multi_unselected.png"));
    addSubview(selectView_);
  }
  const auto mark = compose::imageSize("multi_unselected.png");
  // The mark takes its image's own size and pushes the rest along: with an image 24 wide the face
  // starts at 10 + 24 + 7 = 41 and the labels at 41 + 40 + 10 = 91.
  selectView_->setFrame(Rect(10, 15, mark.width, mark.height));
  if (!faceIconView_) {
    faceIconView_ = std::make_shared<pf::ui::ImageView>(compose::image("defaultface.png"));
    faceIconView_->layer()->setCornerRadius(4);
    faceIconView_->layer()->setMasksToBounds(true);
    addSubview(faceIconView_);
  }
  faceIconView_->setFrame(Rect(selectView_->frame().maxX() + 7, 10, 40, 40));
  const Rect face = faceIconView_->frame();
  const bool vip = simpleAccount_ && simpleAccount_->isVIP() != 0;
  // A reused row can change from VIP to not VIP and back, so the badge is added or removed to fit
  // the current account. A missing account counts as not VIP.
  if (vip && !vipIconView_) {
    vipIconView_ = std::make_shared<pf::ui::ImageView>(compose::image("icon_authen_user.png"));
    addSubview(vipIconView_);
  } else if (!vip && vipIconView_) {
    vipIconView_->removeFromSuperview();
    vipIconView_.reset();
  }
  // Starts 12 points inside the face's lower right corner and is 16 wide, so it overhangs by 4
  // points.
  if (vipIconView_) vipIconView_->setFrame(Rect(face.maxX() - 12, face.maxY() - 12, 16, 16));
  if (!nickName_) {
    nickName_ = std::make_shared<pf::ui::Label>();
    nickName_->setFont(pf::gfx::Font::boldSystemFont(16));
    nickName_->setTextColor(compose::rgb(kNickColour));
    nickName_->setBackgroundColor(pf::gfx::Color::clear());
    addSubview(nickName_);
  }
  nickName_->setFrame(Rect(face.maxX() + 10, 12, 160, 20));
  if (!accountId_) {
    accountId_ = std::make_shared<pf::ui::Label>();
    accountId_->setFont(pf::gfx::Font::systemFont(12));
    accountId_->setTextColor(compose::rgb(kIdColour));
    accountId_->setBackgroundColor(pf::gfx::Color::clear());
    addSubview(accountId_);
  }
  accountId_->setFrame(Rect(nickName_->frame().origin.x, 35, 160, 12));
}

void NRMultiSelectCell::showRecord() {
  nickName_->setText(simpleAccount_ ? simpleAccount_->nickName().value_or("") : std::string());
  accountId_->setText(std::string("@").append(simpleAccount_ ? simpleAccount_->accountId().value_or("") : std::string()));
}

// The mark keeps the image it had for the previous account, so a caller that reuses the cell must
// call setIsMark afterwards.
void NRMultiSelectCell::resetData(std::shared_ptr<NRDataSimpleAccount> account, int style) {
  style_ = style;
  simpleAccount_ = std::move(account);
  setBgView();
  layoutByStyle(1);
  showRecord();
  loadFaceImage();
}

// Needs selectView_, which layoutByStyle creates.
void NRMultiSelectCell::setIsMark(bool mark) {
  selectView_->setImage(compose::image(mark ? "multi_selected.png" : "multi_unselected.png"));
}

void NRMultiSelectCell::loadFaceImageFromCache() {
  // The default face goes up first, so an account without a URL ends with it; a cache miss goes on
  // to a request.
  faceIconView_->setImage(compose::image("defaultface.png"));
  const auto url = simpleAccount_ ? simpleAccount_->faceUrl() : std::nullopt;
  if (!url || url->empty()) return;
  if (auto cached = compose::FaceLoader::cached(url))
    faceIconView_->setImage(cached);
  else
    loadFaceImage();
}

void NRMultiSelectCell::loadFaceImage() {
  const auto url = simpleAccount_ ? simpleAccount_->faceUrl() : std::nullopt;
  if (url && !url->empty())
    loadFaceIcon(url);
  else {
    // Nothing calls load on this path, so the previous account's request has to be cancelled here,
    // or it would stay pending.
    face_->cancel();
    faceIconView_->setImage(compose::image("defaultface.png"));
  }
}

void NRMultiSelectCell::loadFaceIcon(const std::optional<std::string>& url) {
  face_->cancel();
  // Replaces the previous account's face while the request is under way; it also stays if no
  // picture arrives.
  faceIconView_->setImage(compose::image("defaultface.png"));
  std::weak_ptr<NRMultiSelectCell> weak = std::static_pointer_cast<NRMultiSelectCell>(shared_from_this());
  // The label must already hold the new id. If "@bob" was asked for and the row is reset to "@amy"
  // before the answer, current returns "@amy" and the picture is dropped.
  face_->load(
      url, accountId_->text(),
      [weak] {
        auto s = weak.lock();
        return s ? s->accountId_->text() : std::string();
      },
      [weak](const std::shared_ptr<const pf::gfx::Image>& image) {
        if (auto s = weak.lock()) s->faceIconView_->setImage(image);
      });
}
