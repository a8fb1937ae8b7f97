/*
 * Presents a travel destination on the map as a card with a name, an address and a close button.
 * The factory leaves the card bare, and setAnnotation fills it when it receives a travel
 * destination annotation. setSubViews creates each subview once and reuses it, then lays the card
 * out again from top to bottom, because the address height decides the card height. Touches are
 * split between the close button and a block view that spans the card.
 */
#include "map_ui/NRMapTravelDestView.h"

#include <cmath>

#include "foundation/MessageAttachments.h"
#include "map/NRMapEventBlockButton.h"
#include "map/NRMapHotSpotBlockView.h"
#include "map/NRMapTravelDestAnnotation.h"
#include "map_ui/NRMapAnnotationProtocol.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

std::shared_ptr<NRMapTravelDestView> NRMapTravelDestView::initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                                             std::string reuseIdentifier,
                                                                             std::weak_ptr<NRMapAnnotationProtocol> delegate) {
  // The arguments can be moved, because nothing is read from the annotation here.
  auto view = std::make_shared<NRMapTravelDestView>(std::move(annotation), std::move(reuseIdentifier), std::move(delegate));
  view->setBackgroundColor(std::nullopt);
  view->setOpaque(false);
  return view;
}

NRMapTravelDestView::~NRMapTravelDestView() = default;

void NRMapTravelDestView::setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) {
  NRMapAnnotationBaseView::setAnnotation(annotation);
  // An annotation of another type, or null, leaves the former destination and layout unchanged.
  if (auto dest = std::dynamic_pointer_cast<NRMapTravelDestAnnotation>(annotation)) {
    travelDest_ = dest->travelDest();
    setSubViews();
  }
}

void NRMapTravelDestView::setSubViews() {
  // Font, position and colours are set once at creation, while the text below is renewed on every
  // call.
  if (!nameLabel_) {
    nameLabel_ = std::make_shared<pf::ui::Label>(Rect(15, 15, 260, 24));
    nameLabel_->setFont(pf::gfx::Font::systemFont(19));
    nameLabel_->setBackgroundColor(std::nullopt);
    nameLabel_->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
    addSubview(nameLabel_);
  }
  nameLabel_->setText(travelDest_ && travelDest_->mchtName() ? *travelDest_->mchtName() : std::string());
  // Created outside the block because each call needs it to measure the address, not just the
  // first one.
  auto addressFont = pf::gfx::Font::systemFont(15);
  if (!addressLabel_) {
    addressLabel_ = std::make_shared<pf::ui::Label>(Rect(0, 0, 0, 0));
    addressLabel_->setFont(addressFont);
    addressLabel_->setTextColor(pf::gfx::Color::rgb255(140, 140, 140));
    addressLabel_->setBackgroundColor(std::nullopt);
    addressLabel_->setLineBreakMode(pf::gfx::LineBreakMode::WordWrap);
    addressLabel_->setNumberOfLines(0);
    addSubview(addressLabel_);
  }
  const std::string address = travelDest_ && travelDest_->address() ? *travelDest_->address() : std::string();
  // An empty address skips measuring and takes no height. Otherwise the text is wrapped within 290
  // x 100.
  const auto size = address.empty() ? pf::gfx::Size{0, 0}
                                    : pf::gfx::sizeWithFont(address, *addressFont, {290, 100}, pf::gfx::LineBreakMode::WordWrap);
  // The name ends at y 39, so the address starts at y 49.
  addressLabel_->setFrame(Rect(nameLabel_->frame().origin.x, nameLabel_->frame().maxY() + 10, std::ceil(size.width),
                               std::ceil(size.height)));
  addressLabel_->setText(address);
  if (!dismissButton_) {
    dismissButton_ = NRMapEventBlockButton::initWithFrame(Rect(268, 0, 42, 42));
    auto close = pf::gfx::imageNamed("pelto_map_dilixinxi_close");
    dismissButton_->setBackgroundImage(close, pf::ui::kControlStateNormal);
    dismissButton_->setBackgroundImage(close, pf::ui::kControlStateHighlighted);
    // The view owns the button and the button holds the handler, so a shared pointer in the
    // handler would form a cycle and keep the view alive.
    std::weak_ptr<NRMapTravelDestView> weak = std::static_pointer_cast<NRMapTravelDestView>(shared_from_this());
    dismissButton_->addTapGestureTarget(std::weak_ptr<const void>(shared_from_this()), [weak](pf::ui::GestureRecognizer& g) {
      // The recognizer may report other states too, and reacting just to the end dismisses once
      // per tap.
      if (g.state() != pf::ui::GestureState::Ended) return;
      if (auto v = weak.lock()) v->dismissBtnClicked();
    });
    addSubview(dismissButton_);
  }
  // The card reaches 35 points below the address: an address 36 high ends at y 85 and gives a
  // height of 120.
  const double h = addressLabel_->frame().maxY() + 30 + 5;
  if (!backgroundView_) {
    auto bg = pf::gfx::imageNamed("pelto_map_travel_dest_bg");
    backgroundView_ = std::make_shared<pf::ui::ImageView>(bg ? bg->stretchableImage(30, 30) : nullptr);
    addSubview(backgroundView_);
    // Added after the labels and the button, so it has to go behind them to leave them visible.
    sendSubviewToBack(backgroundView_);
  }
  backgroundView_->setFrame(Rect(0, 0, kWidth, h));
  if (!blockView_) {
    blockView_ = NRMapHotSpotBlockView::initWithFrame(Rect(0, 0, kWidth, h));
    addSubview(blockView_);
    // Sent back after the background, so on creation it ends up beneath everything else. It can't
    // win a normal hit test there, which is why hitTest names it explicitly.
    sendSubviewToBack(blockView_);
  }
  blockView_->setFrame(Rect(0, 0, kWidth, h));
  // The frame must be set before the offset is computed, because adjustCenterOffset reads bounds.
  setFrame(Rect(frame().origin.x, frame().origin.y, kWidth, h));
  adjustCenterOffset();
}

// A card 120 high gets a vertical offset of -60 and stays centred horizontally.
void NRMapTravelDestView::adjustCenterOffset() { setCenterOffset({0, -ceilPoints(bounds().size.height / 2)}); }

// Redirects touches after the normal search. A miss stays a miss, so touches outside the card are
// not claimed, and the close button keeps its own. A hit on a label, the background or the card
// itself goes to blockView_, once that exists.
std::shared_ptr<pf::ui::View> NRMapTravelDestView::hitTest(pf::gfx::Point point, const pf::ui::Event* event) {
  auto hit = pf::ui::View::hitTest(point, event);
  if (!hit) return nullptr;
  if (std::dynamic_pointer_cast<NRMapEventBlockButton>(hit)) return hit;
  return blockView_ ? std::static_pointer_cast<pf::ui::View>(blockView_) : hit;
}

void NRMapTravelDestView::dismissBtnClicked() {
  // The view does not remove itself; it hands its annotation to the delegate and leaves the
  // dismissal to it.
  if (auto d = delegate()) d->dismissAnnotationView(annotation());
}
