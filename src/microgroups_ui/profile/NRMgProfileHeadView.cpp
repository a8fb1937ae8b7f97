/*
 * Draws the strip at the top of a group's profile: face, name, ID, a lock for some groups, and a
 * close button. build creates the pieces once, with a default face. The setters then fill them in
 * as facts arrive, first the ID and name the page was opened with, later the full details and the
 * loaded picture. Taps on the face and the close button go to a weakly held delegate.
 */
#include "microgroups_ui/NRMgProfileHeadView.h"

#include "foundation/GroupRecords.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

NRMgProfileHeadProtocol::~NRMgProfileHeadProtocol() = default;

std::shared_ptr<NRMgProfileHeadView> NRMgProfileHeadView::initWithFrame(
    const Rect& frame, const std::shared_ptr<NRMgProfileHeadProtocol>& delegate) {
  // The caller's height is ignored: 108 serves while building, and build ends by setting kHeight.
  auto head = std::make_shared<NRMgProfileHeadView>(Rect(frame.origin.x, frame.origin.y, frame.size.width, 108));
  head->delegate_ = delegate;
  // Runs after make_shared because build calls shared_from_this.
  head->build();
  return head;
}

NRMgProfileHeadView::NRMgProfileHeadView(const Rect& frame) : pf::ui::View(frame) {}
NRMgProfileHeadView::~NRMgProfileHeadView() = default;

void NRMgProfileHeadView::build() {
  std::weak_ptr<NRMgProfileHeadView> weak = std::static_pointer_cast<NRMgProfileHeadView>(shared_from_this());
  faceButton_ = std::make_shared<pf::ui::Button>(Rect(15, 15, 50, 50));
  faceButton_->setShowsTouchWhenHighlighted(true);
  faceButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        auto head = weak.lock();
        // Both the head and its delegate may be gone by the time of a tap, which then does
        // nothing.
        auto d = head ? head->delegate_.lock() : nullptr;
        if (d) d->onMgProfileHeadButtonClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(faceButton_);
  faceView_ = std::make_shared<pf::ui::ImageView>(Rect(0, 0, 50, 50));
  faceView_->setImage(pf::gfx::imageNamed("mgprofile_defaultface.png"));
  faceView_->layer()->setCornerRadius(4);
  // Without masking, the picture would be drawn over the rounded corners.
  faceView_->layer()->setMasksToBounds(true);
  faceButton_->addSubview(faceView_);

  nameLabel_ = std::make_shared<pf::ui::Label>(Rect(80, 15, 220, 20));
  nameLabel_->setTextColor(pf::gfx::Color::black());
  nameLabel_->setFont(pf::gfx::Font::boldSystemFont(18));
  nameLabel_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(nameLabel_);
  idLabel_ = std::make_shared<pf::ui::Label>(Rect(80, 37, 220, 30));
  idLabel_->setTextColor(pf::gfx::Color::rgba(195 / 255.0, 195 / 255.0, 195 / 255.0, 1));
  idLabel_->setFont(pf::gfx::Font::systemFont(16));
  idLabel_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(idLabel_);

  const auto face = faceButton_->frame();
  // The face spans 15 to 65 both ways, so the lock starts at (55, 53) and ends at (69, 71),
  // hanging slightly over the lower right corner. It is added after the face button and so lies on
  // top of it.
  privateIconView_ = std::make_shared<pf::ui::ImageView>(
      Rect(face.origin.x + face.size.width - 10, face.origin.y + face.size.height - 12, 14, 18));
  privateIconView_->setImage(pf::gfx::imageNamed("mgprofile_private_lock.png"));
  // Hidden until setGroupInfo knows the group's type.
  privateIconView_->setHidden(true);
  addSubview(privateIconView_);

  closeButton_ = std::make_shared<pf::ui::Button>(Rect(425, 0, 53, 53));
  closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close.png"), pf::ui::kControlStateNormal);
  closeButton_->setBackgroundImage(pf::gfx::imageNamed("img_detail_close_highlight.png"),
                                   pf::ui::kControlStateHighlighted);
  closeButton_->addTarget(
      weak, [weak](pf::ui::Control&, const pf::ui::Event*) {
        auto head = weak.lock();
        auto d = head ? head->delegate_.lock() : nullptr;
        if (d) d->onMgProfileHeadCloseClicked();
      },
      pf::ui::kControlEventTouchUpInside);
  addSubview(closeButton_);

  shadowSpliter_ = std::make_shared<pf::ui::ImageView>(Rect(0, 80, bounds().size.width, 17));
  shadowSpliter_->setImage(pf::gfx::imageNamed("img_detail_headview_shadow.png"));
  shadowSpliter_->setBackgroundColor(pf::gfx::Color::clear());
  addSubview(shadowSpliter_);
  bringSubviewToFront(shadowSpliter_);

  setBackgroundColor(pf::gfx::Color::clear());
  // Moves the head to the origin whatever frame was passed in. The page places its table by this
  // final height.
  setFrame(Rect(0, 0, bounds().size.width, kHeight));
}

// An ID of 0 or less leaves the ID label alone, whereas a missing name clears the name label.
void NRMgProfileHeadView::setGroupId(std::int64_t groupId, const std::optional<std::string>& groupName) {
  if (groupId > 0) idLabel_->setText("@*" + std::to_string(groupId));
  nameLabel_->setText(groupName.value_or(std::string()));
}

void NRMgProfileHeadView::setGroupInfo(const std::shared_ptr<NRDataWQDtl>& info) {
  if (!info) return;
  idLabel_->setText("@*" + std::to_string(info->wqId()));
  // Details without a name keep the one set by setGroupId.
  if (info->wqName()) nameLabel_->setText(*info->wqName());
  // The lock shows for type 1 and for no other.
  privateIconView_->setHidden(info->wqType() != 1);
}

void NRMgProfileHeadView::setFaceView(const std::shared_ptr<const pf::gfx::Image>& image) {
  faceView_->setImage(image);
  faceView_->setAlpha(0.5);
  // The animation holds the image view itself, so it can finish even if the head is released
  // meanwhile.
  pf::ui::View::animateWithDuration(0.5, [view = faceView_] { view->setAlpha(1.0); });
}
