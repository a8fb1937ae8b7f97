/*
 * Presents an account on the map as a face picture under a ring chosen by gender, with an extra
 * mark for VIP accounts. A changed annotation or account goes through setSubViews, which discards
 * the three image views and builds them again from account_. The ring sets the size of the whole
 * view, and the centre offset follows from its height. Selection highlights the ring and reports
 * the account to the delegate.
 */
#include "map_ui/NRMapNeighbourUserView.h"

#include "app_shell/NRImageView.h"
#include "foundation/AccountRecords.h"
#include "map/NRMapUserAnnotation.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Layer.h"

using pf::gfx::Rect;

namespace {
std::shared_ptr<NRDataSimpleAccount> accountOf(const std::shared_ptr<pf::map::Annotation>& a) {
  // Another annotation type yields a null account, which setSubViews shows as the default face in
  // a neutral ring.
  auto u = std::dynamic_pointer_cast<NRMapUserAnnotation>(a);
  return u ? u->account() : nullptr;
}
}  // namespace

std::shared_ptr<NRMapNeighbourUserView> NRMapNeighbourUserView::initWithAnnotation(
    std::shared_ptr<pf::map::Annotation> annotation, std::string reuseIdentifier,
    std::weak_ptr<NRMapAnnotationProtocol> delegate) {
  auto view = std::make_shared<NRMapNeighbourUserView>(annotation, std::move(reuseIdentifier), std::move(delegate));
  view->account_ = accountOf(annotation);
  view->setSubViews();
  return view;
}

NRMapNeighbourUserView::~NRMapNeighbourUserView() = default;

// Returns the normal and pressed image names. Values other than 1 and 2 fall through to the
// neutral pair, including the 0 that setSubViews passes when there is no account.
std::pair<const char*, const char*> NRMapNeighbourUserView::ringNames(int gender) {
  if (gender == 1) return {"t_pelto_around_people_head_male_default", "t_pelto_around_people_head_male_pressed"};
  if (gender == 2) return {"t_pelto_around_people_head_female_default", "t_pelto_around_people_head_female_pressed"};
  return {"t_pelto_around_people_head_neutral_default", "t_pelto_around_people_head_neutral_pressed"};
}

void NRMapNeighbourUserView::setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) {
  NRMapAnnotationBaseView::setAnnotation(annotation);
  // A null annotation keeps the account and subviews that are already there.
  if (annotation) setAccount(accountOf(annotation));
}

void NRMapNeighbourUserView::setAccount(std::shared_ptr<NRDataSimpleAccount> account) {
  account_ = std::move(account);
  setSubViews();
}

void NRMapNeighbourUserView::setSubViews() {
  // The casts give the list one element type. The raw pointers are used before the resets below,
  // while the members still own the views.
  for (auto* v : {static_cast<pf::ui::View*>(faceView_.get()), static_cast<pf::ui::View*>(decoView_.get()),
                  static_cast<pf::ui::View*>(vipView_.get())})
    if (v) v->removeFromSuperview();
  faceView_.reset();
  decoView_.reset();
  // The mark has to be cleared here, since it is rebuilt for VIP accounts alone and would
  // otherwise linger in the member.
  vipView_.reset();
  // Both the account and its id may be null, and either case gives an empty string.
  const std::string accountId = account_ && account_->accountId() ? *account_->accountId() : std::string();
  faceView_ = NRImageView::initWithFrame(Rect(8, 8, 50, 50), pf::gfx::imageNamed("t_pelto_around_people_default_face"), 0,
                                         accountId);
  faceView_->setNeedExtraProcess(true);
  faceView_->setBackgroundColor(std::nullopt);
  faceView_->layer()->setMasksToBounds(true);
  faceView_->layer()->setBorderColor(pf::gfx::Color::rgba(0, 0, 0, 0));
  faceView_->layer()->setBorderWidth(1);
  addSubview(faceView_);
  if (account_) faceView_->loadImageWithUrl(account_->faceUrl(), 50);
  const auto names = ringNames(account_ ? account_->gender() : 0);
  auto ring = pf::gfx::imageNamed(names.first);
  decoView_ = std::make_shared<pf::ui::ImageView>(ring, pf::gfx::imageNamed(names.second));
  // If the ring image cannot be found, 66 x 76 stands in, so the view keeps a usable size. The
  // face fits that width exactly: 8 + 50 + 8 = 66.
  const auto ringSize = ring ? ring->size() : pf::gfx::Size{66, 76};
  decoView_->setFrame(Rect(0, 0, ringSize.width, ringSize.height));
  addSubview(decoView_);
  if (account_ && account_->isVIP()) {
    auto mark = pf::gfx::imageNamed("icon_authen_user.png");
    vipView_ = std::make_shared<pf::ui::ImageView>(mark);
    const auto s = mark ? mark->size() : pf::gfx::Size{16, 16};
    // With the fallback size the mark ends at x 41 and y 67, inside the 66 x 76 ring area.
    vipView_->setFrame(Rect(25, 51, s.width, s.height));
    addSubview(vipView_);
  }
  setFrame(Rect(frame().origin.x, frame().origin.y, ringSize.width, ringSize.height));
  adjustCenterOffset();
}

// A height of 76 gives a vertical offset of -38, which lifts the view by half its height and
// leaves it centred horizontally.
void NRMapNeighbourUserView::adjustCenterOffset() { setCenterOffset({0, -ceilPoints(bounds().size.height / 2)}); }

void NRMapNeighbourUserView::setSelected(bool selected, bool) {
  if (decoView_) decoView_->setHighlighted(selected);
  // Deselection ends here once the highlight is off, so the delegate hears of selections only.
  if (!selected) return;
  if (auto d = delegate()) d->accountClicked(account_, annotation());
}
