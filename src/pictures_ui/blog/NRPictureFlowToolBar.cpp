/*
 * Draws a vertical strip of channel buttons with a home button on top and a highlight view behind
 * the chosen one. setChannelArray builds a button per channel, tagged by its index. A press or
 * setChannelId moves currentButton_, the alpha and the highlight together, and a press also
 * reports the channel to the delegate. setStyle adds or removes a handle that widens the strip,
 * and the touch methods turn drags and taps into offsets and points for the delegate.
 */
#include "pictures_ui/NRPictureFlowToolBar.h"

#include "foundation/PlaceTopicListRecords.h"
#include "pf/core/Bundle.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Touch.h"
#include "pictures_ui/NRImageToolBarButton.h"

using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

constexpr double kButtonX = 7;
constexpr double kButtonWidth = 132;
constexpr double kButtonHeight = 46;
constexpr double kMainButtonY = 15;
// Equals kMainButtonY + kChannelStep, so the home button and the channels are evenly spaced, at
// 15, 74, 133 and on, with 13 between them.
constexpr double kFirstChannelY = 74;
constexpr double kChannelStep = 59;
constexpr double kBottomMargin = 15;
constexpr double kDimmedAlpha = 0.5;

struct ChannelIcon {
  std::int32_t id;
  const char* image;
};
// Id 0 is also what the home button passes, and an id not listed gets kOtherChannelIcon.
constexpr ChannelIcon kChannelIcons[] = {
    {0, "pelto_pickd_leftnav_zhuye.png"},     {147, "pelto_pickd_leftnav_movie.png"},
    {148, "pelto_pickd_leftnav_lvyou.png"},   {150, "pelto_pickd_leftnav_chuangyi.png"},
    {162, "pelto_pickd_leftnav_yule.png"},    {170, "pelto_pickd_leftnav_meishi.png"},
    {181, "pelto_pickd_leftnav_meinv.png"},   {320, "pelto_pickd_leftnav_ipad.png"},
};
constexpr const char* kOtherChannelIcon = "pelto_pickd_leftnav_new.png";

std::shared_ptr<pf::gfx::Image> stretchable(const char* name, int left, int top) {
  auto image = pf::gfx::imageNamed(name);
  return image ? image->stretchableImage(left, top) : nullptr;
}

}  // namespace

std::shared_ptr<NRPictureFlowToolBar> NRPictureFlowToolBar::create(const Rect& frame) {
  auto bar = std::make_shared<NRPictureFlowToolBar>(frame);
  bar->setUp();
  return bar;
}

NRPictureFlowToolBar::NRPictureFlowToolBar(const Rect& frame) : pf::ui::View(frame) {}

void NRPictureFlowToolBar::setUp() {
  const Rect frame = this->frame();
  backgroundView_ = std::make_shared<pf::ui::ImageView>(stretchable("pelto_pickd_leftnav_bg03.png", 15, 15));
  backgroundView_->setFrame(bounds());
  addSubview(backgroundView_);
  vernierView_ = std::make_shared<pf::ui::ImageView>(stretchable("pelto_pickd_leftnav_bg_default.png", 15, 0));
  // Added before the buttons, so the highlight lies behind them.
  addSubview(vernierView_);
  auto main = makeButton(kMainButtonTag, pf::core::Bundle::mainBundle()->localizedStringForKey("主页"), kMainButtonY, 0);
  addSubview(main);
  main->setAlpha(1);
  currentButton_ = main;
  vernierView_->setFrame(main->frame());
  setFrame(Rect(frame.origin.x, frame.origin.y, kWidth, main->frame().maxY() + kBottomMargin));
  // The bar has just become 15 + 46 + 15 = 76 tall, so the background is fitted again.
  backgroundView_->setFrame(bounds());
}

NRPictureFlowToolBar::~NRPictureFlowToolBar() = default;

std::shared_ptr<pf::gfx::Image> NRPictureFlowToolBar::imageByChannelId(std::int32_t channelId) {
  const char* name = kOtherChannelIcon;
  for (const auto& icon : kChannelIcons)
    if (icon.id == channelId) name = icon.image;
  return stretchable(name, 100, 0);
}

std::shared_ptr<NRImageToolBarButton> NRPictureFlowToolBar::makeButton(long tag, const std::string& title, double y,
                                                                       std::int32_t channelId) {
  auto button = std::make_shared<NRImageToolBarButton>(Rect(kButtonX, y, kButtonWidth, kButtonHeight),
                                                       Rect(-9, 0, 132, 46), Rect(47, 0, 85, 46));
  button->setTag(tag);
  button->setTitle(title, pf::ui::kControlStateNormal);
  button->setTitleColor(pf::gfx::Color{1, 1, 1, 1}, pf::ui::kControlStateNormal);
  button->titleLabel()->setFont(pf::gfx::Font::systemFont(18));
  button->titleLabel()->setTextAlignment(pf::gfx::TextAlignment::Center);
  button->setBackgroundColor(std::nullopt);
  button->setBackgroundImage(pf::gfx::imageNamed("pelto_pickd_leftnav_bg_highlight.png"),
                             pf::ui::kControlStateHighlighted);
  button->setImage(imageByChannelId(channelId), pf::ui::kControlStateNormal);
  // Buttons start dimmed; the code that makes one the current button raises it to 1.
  button->setAlpha(kDimmedAlpha);
  // The bar holds its buttons as subviews, so a strong reference back from the target would make a
  // cycle. weak_from_this yields something only once a shared_ptr owns the bar, which is why
  // create calls setUp after construction.
  std::weak_ptr<pf::core::Object> weak = weak_from_this();
  button->addTarget(
      std::weak_ptr<const void>(weak),
      [this](pf::ui::Control& sender, const pf::ui::Event*) { buttonClickEven(static_cast<pf::ui::Button&>(sender)); },
      pf::ui::kControlEventTouchUpInside);
  return button;
}

void NRPictureFlowToolBar::setChannelArray(std::vector<std::shared_ptr<NRDataChannel>> channels) {
  // Old buttons are found by tag from the old array's length, so this must run before
  // channelArray_ is replaced. The comparison keeps the bar from removing itself should its own
  // tag match.
  for (std::size_t i = 0; i < channelArray_.size(); ++i)
    if (auto old = viewWithTag(kFirstChannelTag + static_cast<long>(i)); old && old.get() != this)
      old->removeFromSuperview();
  channelArray_ = std::move(channels);
  for (std::size_t i = 0; i < channelArray_.size(); ++i) {
    const auto& channel = channelArray_[i];
    // A null channel still takes its slot, with an empty title and the icon of id 0, so tags match
    // indexes.
    auto button = makeButton(kFirstChannelTag + static_cast<long>(i), channel ? channel->channelName().value_or("") : "",
                             kFirstChannelY + kChannelStep * static_cast<double>(i), channel ? channel->channelId() : 0);
    addSubview(button);
  }
  const Rect f = frame();
  // Three channels give 74 + 177 + 15 = 266.
  setFrame(Rect(f.origin.x, f.origin.y, f.width(),
                kFirstChannelY + kChannelStep * static_cast<double>(channelArray_.size()) + kBottomMargin));
  // The background is the strip without its handle: the handle stands at its
  // right edge, inside the strip, where a tap reaches the strip.
  backgroundView_->setFrame(Rect(0, 0, kWidth, bounds().height()));
  placeHandle();
}

void NRPictureFlowToolBar::placeHandle() {
  if (!handleView_) return;
  const Rect h = handleView_->frame();
  handleView_->setFrame(Rect(backgroundView_->frame().width() - 3, (bounds().height() - h.height()) / 2, h.width(),
                             h.height()));
}

// Selects without animation and without telling the delegate. The first channel with this id wins;
// an unknown id leaves the selection alone.
void NRPictureFlowToolBar::setChannelId(std::int32_t channelId) {
  for (std::size_t i = 0; i < channelArray_.size(); ++i) {
    if (!channelArray_[i] || channelArray_[i]->channelId() != channelId) continue;
    auto next = std::dynamic_pointer_cast<pf::ui::Button>(viewWithTag(kFirstChannelTag + static_cast<long>(i)));
    if (!next) return;
    // Dimming comes before brightening, so choosing the current button again leaves it bright.
    if (auto current = currentButton()) current->setAlpha(kDimmedAlpha);
    currentButton_ = next;
    next->setAlpha(1);
    vernierView_->setFrame(next->frame());
    return;
  }
}

// Styles with a handle widen the bar so that touches on the handle land within it; kStyleFixed
// goes back to kWidth.
void NRPictureFlowToolBar::setStyle(int style) {
  if (style == style_) return;
  style_ = style;
  const Rect f = frame();
  if (style == kStyleFixed) {
    if (!handleView_) return;
    handleView_->removeFromSuperview();
    handleView_.reset();
    setFrame(Rect(f.origin.x, f.origin.y, kWidth, f.height()));
  } else if (style == kStyleOpen || style == kStyleClosed) {
    auto image = pf::gfx::imageNamed(style == kStyleClosed ? "pelto_pickd_leftnav_bg02.png"
                                                            : "pelto_pickd_leftnav_bg022.png");
    // Between open and closed just the picture changes, since the handle and the wider frame are
    // already there.
    if (handleView_) {
      handleView_->setImage(image);
      return;
    }
    handleView_ = std::make_shared<pf::ui::ImageView>(image);
    const Rect h = handleView_->frame();
    // f was read before the widening below, so the handle starts 3 points inside the old right
    // edge.
    handleView_->setFrame(Rect(f.width() - 3, (f.height() - h.height()) / 2, h.width(), h.height()));
    addSubview(handleView_);
    setFrame(Rect(f.origin.x, f.origin.y, kWidthWithHandle, f.height()));
  }
}

void NRPictureFlowToolBar::buttonClickEven(pf::ui::Button& button) {
  auto current = currentButton();
  if (!current) return;
  current->setAlpha(kDimmedAlpha);
  auto next = std::static_pointer_cast<pf::ui::Button>(button.shared_from_this());
  currentButton_ = next;
  next->setAlpha(1);
  const Rect target = next->frame();
  auto vernier = vernierView_;
  pf::ui::View::animateWithDuration(kHighlightMoveDuration, [vernier, target] { vernier->setFrame(target); });
  std::int32_t channelId = 0;
  if (button.tag() != kMainButtonTag) {
    const long index = button.tag() - kFirstChannelTag;
    // A press on a null channel's button has moved the highlight by now but reports nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= channelArray_.size() || !channelArray_[index]) return;
    channelId = channelArray_[static_cast<std::size_t>(index)]->channelId();
  }
  if (auto d = delegate()) d->toolbarChannelButtonClicked(channelId);
}

void NRPictureFlowToolBar::touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::View::touchesBegan(touches, event);
  isMoveEvent_ = false;
  // Measured in the bar's own coordinates, as the later points are, so they can be subtracted:
  // from 10,20 to 40,25 gives 30,5. If the bar is moved between events, its coordinates move along
  // with it.
  if (!touches.empty()) beginPoint_ = touches.front()->locationInView(this);
}

void NRPictureFlowToolBar::touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::View::touchesMoved(touches, event);
  isMoveEvent_ = true;
  if (touches.empty()) return;
  const Point p = touches.front()->locationInView(this);
  if (auto d = delegate()) d->gestureMoveEvent(Point{p.x - beginPoint_.x, p.y - beginPoint_.y});
}

void NRPictureFlowToolBar::touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::View::touchesEnded(touches, event);
  // An end is reported only while there is a handle, although moves are sent without one.
  // isMoveEvent_ tells a drag, which sends its offset, from a tap, which sends the point itself.
  if (!touches.empty() && handleView_) {
    const Point p = touches.front()->locationInView(this);
    if (auto d = delegate()) {
      if (isMoveEvent_)
        d->gestureEndEvent(Point{p.x - beginPoint_.x, p.y - beginPoint_.y});
      else
        d->gestureTapEvent(p);
    }
  }
  isMoveEvent_ = false;
}

void NRPictureFlowToolBar::touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) {
  pf::ui::View::touchesCancelled(touches, event);
  // A cancelled touch reports neither end nor tap; it just clears the drag mark.
  isMoveEvent_ = false;
}
