/*
 * Draws the header shown above a list that is pulled down to refresh: a status line, the time of
 * the last refresh, and either an arrow or a spinning indicator. The factory constructs the view
 * and then calls build, which must run before the state or the date is set, because both write to
 * the labels. setState changes the texts and the indicator and asks for a redraw, and drawRect
 * then picks the arrow from the stored state. The refresh time is kept apart from the state and is
 * recorded only by refreshLastUpdatedDate.
 */
#include "timeline_ui/NRPullRefreshHeaderView.h"

#include <ctime>

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Font.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"

using pf::gfx::Rect;

namespace {

std::string textInPullRefreshHeaderView(const char* key) { return pf::core::Bundle::mainBundle()->localizedStringForKey(key); }

// Shared by the indicator's frame and the arrow, so that one takes the other's place.
constexpr double kArrowX = 150;

}  // namespace

std::shared_ptr<NRPullRefreshHeaderView> NRPullRefreshHeaderView::initWithFrame(const Rect& frame) {
  auto view = std::make_shared<NRPullRefreshHeaderView>(frame);
  view->build();
  return view;
}

NRPullRefreshHeaderView::NRPullRefreshHeaderView(const Rect& frame) : pf::ui::View(frame) {}

NRPullRefreshHeaderView::~NRPullRefreshHeaderView() = default;

void NRPullRefreshHeaderView::build() {
  setBackgroundColor(pf::gfx::Color::clear());
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  const double w = frame().size.width, h = frame().size.height;
  status_ = std::make_shared<pf::ui::Label>(Rect(0, h - 48, w, 20));
  status_->setFont(pf::gfx::Font::boldSystemFont(14));
  status_->setTextColor(NRUtils::colorWithRGB(0x576C89));
  status_->setBackgroundColor(pf::gfx::Color::clear());
  status_->setTextAlignment(pf::gfx::TextAlignment::Center);
  status_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addSubview(status_);
  updated_ = std::make_shared<pf::ui::Label>(Rect(0, h - 28, w, 18));
  updated_->setFont(pf::gfx::Font::systemFont(12));
  updated_->setTextColor(NRUtils::colorWithRGB(0x576C89));
  updated_->setBackgroundColor(pf::gfx::Color::clear());
  updated_->setTextAlignment(pf::gfx::TextAlignment::Center);
  updated_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  addSubview(updated_);
  activity_ = std::make_shared<pf::ui::ActivityIndicatorView>(pf::ui::ActivityIndicatorViewStyle::Gray);
  activity_->setFrame(Rect(kArrowX, h - 38, 20, 20));
  addSubview(activity_);
  setState(State::Normal);
  showLastUpdated();
}

void NRPullRefreshHeaderView::setState(State state) {
  state_ = state;
  switch (state) {
    case State::Normal:
      status_->setText(textInPullRefreshHeaderView("str_pull_refresh_normal"));
      activity_->stopAnimating();
      showLastUpdated();
      break;
    case State::Pulling:
      status_->setText(textInPullRefreshHeaderView("str_pull_refresh_release"));
      activity_->stopAnimating();
      break;
    case State::Loading:
      status_->setText(textInPullRefreshHeaderView("str_pull_refresh_loading"));
      activity_->startAnimating();
      break;
  }
  // The arrow is painted in drawRect rather than held by a subview, so without this a change of
  // state would leave the old arrow on screen.
  setNeedsDisplay();
}

void NRPullRefreshHeaderView::refreshLastUpdatedDate() {
  lastUpdated_ = pf::core::Clock::current()->now().secondsSince1970;
  showLastUpdated();
}

void NRPullRefreshHeaderView::showLastUpdated() {
  // Before the first recorded refresh the line stays empty instead of showing a made-up date.
  if (!lastUpdated_) {
    updated_->setText("");
    return;
  }
  const std::time_t t = static_cast<std::time_t>(*lastUpdated_);
  // localtime_r fills this local struct, not a shared static one, and gives the time in the
  // device's zone. The formatted text, such as "03-07 09:05", takes 11 characters and a
  // terminator, well within the buffer.
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%m-%d %H:%M", &local);
  updated_->setText(textInPullRefreshHeaderView("str_pull_refresh_last_updated") + buffer);
}

void NRPullRefreshHeaderView::drawRect(pf::gfx::BitmapContext& context, const Rect& rect) {
  pf::ui::View::drawRect(context, rect);
  // While loading, the indicator spins where the arrow would be.
  if (state_ == State::Loading) return;
  // An arrow pointing down (normal) or up (release), left of the text.
  const double h = frame().size.height;
  // The indicator is 20 wide, so adding 10 puts the arrow on its centre line, x 160. With a height
  // of 60 the shaft runs from y 6 to y 46.
  const double cx = kArrowX + 10, top = h - 54, bottom = h - 14;
  const bool up = state_ == State::Pulling;
  // The sign of head turns the barbs back towards the tail. With a height of 60, the down arrow
  // has its tip at 46 and barbs ending at 36; the up arrow has its tip at 6 and barbs ending at
  // 16.
  const double tip = up ? top : bottom, tail = up ? bottom : top, head = up ? 10 : -10;
  context.saveGState();
  context.setStrokeColor(NRUtils::colorWithRGB(0x8DA0B8));
  context.setLineWidth(3);
  context.beginPath();
  context.moveTo(cx, tail);
  context.lineTo(cx, tip);
  context.moveTo(cx - 8, tip + head);
  context.lineTo(cx, tip);
  context.lineTo(cx + 8, tip + head);
  context.strokePath();
  context.restoreGState();
}
