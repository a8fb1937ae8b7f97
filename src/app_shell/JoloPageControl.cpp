/*
 * Shows a page control's dots as images, using one image view child for a page. The page, count
 * and touch-end overrides let the base class act first and then run update(), as do the image
 * setters once the new image is stored. update() matches the dot views to the page count, hands
 * out the images and places them through layoutSubviews(). With neither image set, update()
 * returns early and drawRect() leaves the drawing to the base class.
 */
#include "app_shell/JoloPageControl.h"

#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"

using pf::gfx::Rect;

std::shared_ptr<JoloPageControl> JoloPageControl::initWithFrame(const Rect& frame) {
  return std::make_shared<JoloPageControl>(frame);
}

JoloPageControl::JoloPageControl(const Rect& frame) : pf::ui::PageControl(frame) {}
JoloPageControl::~JoloPageControl() = default;

void JoloPageControl::setNormalImage(ImageRef image) {
  normal_ = std::move(image);
  update();
}

void JoloPageControl::setHighLightImage(ImageRef image) {
  if (image == highlighted_) return;
  highlighted_ = std::move(image);
  update();
}

void JoloPageControl::setCurrentPage(long page) {
  pf::ui::PageControl::setCurrentPage(page);
  update();
}

void JoloPageControl::setNumberOfPages(long pages) {
  pf::ui::PageControl::setNumberOfPages(pages);
  update();
}

void JoloPageControl::endTrackingWithTouch(const pf::ui::Touch* touch, const pf::ui::Event* event) {
  pf::ui::PageControl::endTrackingWithTouch(touch, event);
  update();
}

// One image view per page stands for a drawn dot.
void JoloPageControl::syncDotViews() {
  std::vector<std::shared_ptr<pf::ui::ImageView>> dots;
  // Collecting the dots first lets the loops below add and remove subviews without disturbing this
  // walk.
  for (const auto& v : subviews())
    if (auto dot = std::dynamic_pointer_cast<pf::ui::ImageView>(v)) dots.push_back(dot);
  const std::size_t pages = static_cast<std::size_t>(numberOfPages());
  // Trims from the end: with 5 dots and 3 pages, dots[4] and then dots[3] go.
  for (std::size_t i = dots.size(); i > pages; --i) dots[i - 1]->removeFromSuperview();
  for (std::size_t i = dots.size(); i < pages; ++i) addSubview(std::make_shared<pf::ui::ImageView>(Rect()));
  setNeedsLayout();
}

void JoloPageControl::update() {
  if (!normal_ && !highlighted_) return;
  syncDotViews();
  long i = 0;
  for (const auto& v : subviews()) {
    auto dot = std::dynamic_pointer_cast<pf::ui::ImageView>(v);
    if (!dot) continue;
    dot->setImage(i == displayedPage() ? highlighted_ : normal_);
    ++i;
  }
  layoutSubviews();
  setNeedsDisplay();
}

void JoloPageControl::layoutSubviews() {
  long i = 0;
  const bool visible = showsDots();
  for (const auto& v : subviews()) {
    auto dot = std::dynamic_pointer_cast<pf::ui::ImageView>(v);
    if (!dot) continue;
    const Rect r = rectForDotAtIndex(i++);
    const pf::gfx::Size s = dot->image() ? dot->image()->size() : r.size;
    // Centres the image at its own size on the slot: 10 wide around midX 50 starts at 45.
    dot->setFrame(Rect(r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height));
    dot->setHidden(!visible);
  }
}

void JoloPageControl::drawRect(pf::gfx::BitmapContext& context, const Rect& rect) {
  if (!normal_ && !highlighted_) pf::ui::PageControl::drawRect(context, rect);
}
