/*
 * Header for a pull-to-refresh list, showing a status text, the time of the last refresh, and an
 * arrow or spinner. create() builds the subviews through setUp, after which the owner drives
 * everything with setState. setCurrentDate only records a time; the label and the stored text
 * follow on the next change to kStateNormal, so it has to be called before that change.
 */
#include "pictures_ui/NRRefreshWaterfallHeaderView.h"

#include <numbers>

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Transaction.h"

using pf::gfx::Color;
using pf::gfx::Rect;

namespace {

using pf::core::localized;

std::string lastUpdatedText(pf::core::Date date) {
  std::string format = localized("Last Updated: %@");
  const std::string when = NRUtils::stringFromDate(date);
  const auto at = format.find("%@");
  // A translation that lacks the placeholder still shows the date, added at the end.
  if (at == std::string::npos) return format + when;
  return format.replace(at, 2, when);
}

}  // namespace

std::shared_ptr<NRRefreshWaterfallHeaderView> NRRefreshWaterfallHeaderView::create(const Rect& frame) {
  auto header = std::make_shared<NRRefreshWaterfallHeaderView>(frame);
  header->setUp();
  return header;
}

NRRefreshWaterfallHeaderView::NRRefreshWaterfallHeaderView(const Rect& frame) : pf::ui::View(frame) {}

// Positions are derived from the initial bounds. In a 320 x 100 header the arrow sits at (65, 36),
// the spinner at (90, 52) and the date label at y 70.
void NRRefreshWaterfallHeaderView::setUp() {
  const double w = bounds().width();
  const double h = bounds().height();
  setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);

  lastUpdatedLabel_ = std::make_shared<pf::ui::Label>(Rect(0, h - 30, w, 20));
  lastUpdatedLabel_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  lastUpdatedLabel_->setFont(pf::gfx::Font::systemFont(14));
  lastUpdatedLabel_->setTextColor(Color{110 / 255.0, 110 / 255.0, 110 / 255.0, 1});
  lastUpdatedLabel_->setBackgroundColor(std::nullopt);
  lastUpdatedLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);
  addSubview(lastUpdatedLabel_);
  // The finished text is stored, not the date, and is shown again as it was written. With stored
  // text lastUpdateTime_ stays unset, so the setState call below leaves the label alone; on a
  // first run the current time is recorded and that call writes and stores it.
  if (auto stored = pf::core::UserDefaults::standardUserDefaults()->stringForKey(kLastRefreshKey))
    lastUpdatedLabel_->setText(*stored);
  else
    setCurrentDate();

  statusLabel_ = std::make_shared<pf::ui::Label>(bounds());
  statusLabel_->setAutoresizingMask(pf::ui::kAutoresizingFlexibleWidth);
  statusLabel_->setFont(pf::gfx::Font::systemFont(18));
  statusLabel_->setTextColor(Color{53 / 255.0, 53 / 255.0, 53 / 255.0, 1});
  statusLabel_->setBackgroundColor(std::nullopt);
  statusLabel_->setTextAlignment(pf::gfx::TextAlignment::Center);

  arrowImage_ = pf::ui::Layer::create();
  arrowImage_->setFrame(Rect(w / 2 - 95, (h - 46) / 2 + 9, 23, 46));
  arrowImage_->setContents(pf::gfx::imageNamed(kArrowImage));
  layer()->addSublayer(arrowImage_);

  activityView_ =
      std::make_shared<pf::ui::ActivityIndicatorView>(Rect(w / 2 - 70, h - 48, 20, 20), pf::ui::ActivityIndicatorViewStyle::Gray);
  activityView_->setHidesWhenStopped(true);
  addSubview(activityView_);

  // Needs the labels, arrow and spinner to exist already, because setState uses them without
  // checking.
  setState(kStateNormal);
  addSubview(statusLabel_);
}

NRRefreshWaterfallHeaderView::~NRRefreshWaterfallHeaderView() = default;

void NRRefreshWaterfallHeaderView::setCurrentDate() { lastUpdateTime_ = pf::core::Clock::current()->now(); }

// Switches the views to the new state. state_ holds the previous state until the last line, and
// the kStateNormal case depends on that to tell where it came from.
void NRRefreshWaterfallHeaderView::setState(int state) {
  switch (state) {
    case kStatePulling:
      activityView_->stopAnimating();
      arrowImage_->setHidden(false);
      statusLabel_->setText(localized("Release to refresh..."));
      pf::ui::Transaction::begin();
      pf::ui::Transaction::setAnimationDuration(kArrowTurnDuration);
      arrowImage_->setTransform(pf::gfx::AffineTransform::rotation(std::numbers::pi));
      pf::ui::Transaction::commit();
      break;
    case kStateNormal: {
      // Only a released pull turns the arrow back with animation.
      if (state_ == kStatePulling) {
        pf::ui::Transaction::begin();
        pf::ui::Transaction::setAnimationDuration(kArrowTurnDuration);
        arrowImage_->setTransform(pf::gfx::AffineTransform::identity());
        pf::ui::Transaction::commit();
      }
      if (lastUpdateTime_) {
        lastUpdatedLabel_->setText(lastUpdatedText(*lastUpdateTime_));
        auto defaults = pf::core::UserDefaults::standardUserDefaults();
        defaults->setObject(pf::core::Value(lastUpdatedLabel_->text()), kLastRefreshKey);
        defaults->synchronize();
      }
      statusLabel_->setText(localized("Pull down to refresh..."));
      activityView_->stopAnimating();
      pf::ui::Transaction::begin();
      // Keeps the arrow from fading in or turning visibly as it reappears. After loading it may
      // still be rotated from the pull, and it is reset in this same transaction.
      pf::ui::Transaction::setDisableActions(true);
      arrowImage_->setHidden(false);
      // Coming back from the pulled state the turn back is already running.
      if (state_ != kStatePulling) arrowImage_->setTransform(pf::gfx::AffineTransform::identity());
      pf::ui::Transaction::commit();
      break;
    }
    case kStateLoading:
      statusLabel_->setText(localized("Loading..."));
      activityView_->startAnimating();
      pf::ui::Transaction::begin();
      pf::ui::Transaction::setDisableActions(true);
      arrowImage_->setHidden(true);
      pf::ui::Transaction::commit();
      break;
    default:
      break;
  }
  state_ = state;
}
