/*
 * Lists topics as a column of buttons under a heading, with a translucent highlight view that
 * marks one of them. setTopicArray rebuilds the buttons, and the tag ties each to its index in
 * topicArray_, which buttonClickedEvent uses to find the topic for the delegate. The highlight
 * shares the scroll view with the buttons, and animationForVernier_ decides whether a press makes
 * it jump or glide to its next place.
 */
#include "pictures_ui/NRTopicPanel.h"

#include <algorithm>
#include <string>

#include "foundation/GroupRecords.h"
#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/ScrollView.h"
#include "pictures_ui/NRTopicPhotoAlbumButton.h"

using pf::gfx::Rect;
using pf::gfx::Size;

std::shared_ptr<NRTopicPanel> NRTopicPanel::create() {
  auto panel = std::make_shared<NRTopicPanel>();
  panel->setUp();
  return panel;
}

NRTopicPanel::NRTopicPanel() : pf::ui::View(Rect()) {}

NRTopicPanel::~NRTopicPanel() = default;

void NRTopicPanel::setUp() {
  scrollView_ = std::make_shared<pf::ui::ScrollView>(Rect());
  scrollView_->setBackgroundColor(std::nullopt);
  addSubview(scrollView_);
  vernierView_ = std::make_shared<pf::ui::View>(Rect(0, 0, NRTopicPhotoAlbumButton::kWidth, NRTopicPhotoAlbumButton::kHeight));
  vernierView_->setClipsToBounds(true);
  vernierView_->layer()->setCornerRadius(3);
  vernierView_->setBackgroundColor(NRUtils::colorWithRGB(0x545454));
  vernierView_->setAlpha(0.4);
  vernierView_->setHidden(true);
  // Added before the topic buttons, so they are drawn over it.
  scrollView_->addSubview(vernierView_);

  auto line = pf::gfx::imageNamed(kLineImage);
  const double lineHeight = line ? line->size().height : 1;
  // Two pieces of rule leave the span from 10 to 80 free for the title label, which is 70 wide at
  // x 10.
  for (const Rect r : {Rect(0, 8, 10, lineHeight), Rect(80, 8, 155, lineHeight)}) {
    auto v = std::make_shared<pf::ui::ImageView>(line);
    v->setFrame(r);
    addSubview(v);
  }
  titleLabel_ = std::make_shared<pf::ui::Label>(Rect(10, 0, 70, 16));
  titleLabel_->setFont(pf::gfx::Font::systemFont(14));
  titleLabel_->setText(pf::core::Bundle::mainBundle()->localizedStringForKey("话题相册"));
  titleLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  titleLabel_->setTextColor(NRUtils::colorWithRGB(0x717171));
  titleLabel_->setBackgroundColor(std::nullopt);
  addSubview(titleLabel_);
}

void NRTopicPanel::layoutWithFrame(const Rect& frame) {
  setFrame(frame);
  scrollView_->setFrame(Rect(0, kHeadingHeight, frame.width(), frame.height() - kHeadingHeight));
  setNeedsDisplay();
}

std::vector<std::shared_ptr<NRTopicPhotoAlbumButton>> NRTopicPanel::topicButtons() const {
  std::vector<std::shared_ptr<NRTopicPhotoAlbumButton>> out;
  // The cast passes over the highlight and whatever else the scroll view holds. Sorting by tag
  // restores topic order, and the returned copy lets a caller remove buttons while looping.
  for (const auto& v : scrollView_->subviews())
    if (auto b = std::dynamic_pointer_cast<NRTopicPhotoAlbumButton>(v)) out.push_back(b);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->tag() < b->tag(); });
  return out;
}

void NRTopicPanel::setTopicArray(std::vector<std::shared_ptr<NRDataSmpTopic>> topics) {
  topicArray_ = std::move(topics);
  for (const auto& b : topicButtons()) b->removeFromSuperview();
  if (topicArray_.empty()) return;
  auto self = std::static_pointer_cast<NRTopicPanel>(shared_from_this());
  auto icon = pf::gfx::imageNamed(kTopicIcon);
  for (std::size_t i = 0; i < topicArray_.size(); ++i) {
    // A null topic still gets a button, with an empty title and a count of 0, so tags and indexes
    // stay in step.
    const auto& topic = topicArray_[i];
    auto button = NRTopicPhotoAlbumButton::create();
    button->setShowNumLable(true);
    button->setTag(kFirstTopicTag + static_cast<long>(i));
    button->setTitle(topic ? topic->text().value_or("") : std::string(), pf::ui::kControlStateNormal);
    button->setImage(icon, pf::ui::kControlStateNormal);
    button->numLable()->setText(std::to_string(topic ? topic->totalMessage() : 0));
    button->addTarget(self, &NRTopicPanel::buttonClickedEvent, pf::ui::kControlEventTouchUpInside);
    const Size size = button->frame().size;
    const double y = i == 0 ? 2 : NRTopicPhotoAlbumButton::kHeight * static_cast<double>(i);
    button->setFrame(Rect(0, y, size.width, size.height));
    scrollView_->addSubview(button);
    // Set again for each button, so the last one decides the height. A content width of 0 gives no
    // sideways scrolling.
    scrollView_->setContentSize(Size{0, button->frame().maxY() + 4});
  }
}

void NRTopicPanel::buttonClickedEvent(pf::ui::Control& sender) {
  resetVernier(sender.frame(), animationForVernier_);
  // The third button has tag kFirstTopicTag + 2 and so index 2; the range check comes before the
  // array is touched.
  const long index = sender.tag() - kFirstTopicTag;
  if (index < 0 || static_cast<std::size_t>(index) >= topicArray_.size()) return;
  auto topic = topicArray_[static_cast<std::size_t>(index)];
  if (auto d = delegate()) d->topicSelected(topic);
}

void NRTopicPanel::resetVernier(const Rect& rect, bool animated) {
  if (animated) {
    auto vernier = vernierView_;
    pf::ui::View::animateWithDuration(kVernierDuration, [vernier, rect] { vernier->setFrame(rect); });
  } else {
    vernierView_->setFrame(rect);
  }
  // After one placement there is a sensible position to glide from, so later presses are animated.
  animationForVernier_ = true;
}

void NRTopicPanel::setIsFocusForVernier(bool focus) {
  isFocusForVernier_ = focus;
  vernierView_->setHidden(!focus);
  // The next press then places the highlight at once, instead of gliding in from where it was last
  // seen.
  if (!focus) animationForVernier_ = false;
}
