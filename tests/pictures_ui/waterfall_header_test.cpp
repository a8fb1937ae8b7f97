// The waterfall's pull-to-refresh header (states, arrow turns on the clock,
// the last-update text kept across restarts) and the load-failed cell.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "foundation/NRUtils.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/Paths.h"
#include "pf/core/UserDefaults.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/View.h"
#include "pictures_ui/NRRefreshWaterfallHeaderView.h"
#include "pictures_ui/NRWaterfallLoadFailedViewCell.h"

using pf::gfx::Rect;

namespace {

using pf::core::localized;

// Checks the pull-to-refresh header and the load-failed cell directly, without a window, on a
// virtual clock. Each test has its own home directory, so the stored last-update text can be read
// back after the defaults object is dropped, as after a restart. Arrow turns are started by
// setState() and read from the layer's presentation at chosen clock times. The expected
// last-update line is built here by putting the formatted date in place of the %@ in the
// translated text.
std::string lastUpdated(pf::core::Date d) {
  std::string f = localized("Last Updated: %@");
  return f.replace(f.find("%@"), 2, NRUtils::stringFromDate(d));
}

// Any animation whose key contains "transform" counts as a turn, so the test does not depend on
// the exact key.
bool turning(const pf::ui::Layer& layer) {
  for (const auto& key : layer.animationKeys())
    if (key.find("transform") != std::string::npos) return true;
  return false;
}

// The arrow's turn as shown now, in radians.
double shownTurn(const pf::ui::Layer& layer) {
  // The presentation holds the transform at the current clock time, and not the final one. atan2
  // gives an angle from -pi to pi, and a half turn may come out with either sign, which is why
  // callers take fabs().
  const auto t = layer.presentation().transform;
  return std::atan2(t.b, t.a);
}

class WaterfallHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::current_path() / "waterfall_header" / info->name();
    // Clears what an earlier run stored, since an old last-update text would be shown in place of
    // the current time.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    pf::core::Paths::setHome(dir_.string());
    // Comes after setHome(), so that the defaults are opened anew from this test's directory.
    pf::core::UserDefaults::resetStandardUserDefaults();
    clock_ = std::make_shared<pf::core::VirtualClock>(pf::core::Date{1.8e9});
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    // The arrow test depends on running animations, so they are switched on whatever an earlier
    // test left behind.
    pf::ui::View::setAnimationsEnabled(true);
  }
  void TearDown() override {
    pf::ui::Application::resetShared();
    scoped_.reset();
    pf::core::UserDefaults::resetStandardUserDefaults();
    pf::core::Paths::setHome(std::nullopt);
  }
  // The frame ends at y 0, so the header lies directly above the content it belongs to.
  std::shared_ptr<NRRefreshWaterfallHeaderView> header() {
    return NRRefreshWaterfallHeaderView::create(Rect(0, -80, 768, 80));
  }
  std::filesystem::path dir_;
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
};

TEST_F(WaterfallHeaderTest, LayoutAndFirstState) {
  auto h = header();
  EXPECT_EQ(h->state(), 1);
  EXPECT_EQ(h->lastUpdatedLabel()->frame(), Rect(0, 50, 768, 20));
  EXPECT_EQ(h->statusLabel()->frame(), Rect(0, 0, 768, 80));
  EXPECT_EQ(h->arrowImage()->frame(), Rect(289, 26, 23, 46));
  EXPECT_EQ(h->activityView()->frame(), Rect(314, 32, 20, 20));
  for (const auto& v : {std::shared_ptr<pf::ui::View>(h->lastUpdatedLabel()), std::shared_ptr<pf::ui::View>(h->statusLabel()),
                        std::shared_ptr<pf::ui::View>(h->activityView())})
    EXPECT_EQ(v->superview(), h);
  // The arrow is a bare layer and not a view, so its parent is checked through the layer tree.
  EXPECT_EQ(h->arrowImage()->superlayer(), h->layer());
  ASSERT_TRUE(h->arrowImage()->contents());
  EXPECT_EQ(h->statusLabel()->text(), localized("Pull down to refresh..."));
  // Makes sure a translation was found. Without one, the check above would merely compare the key
  // with itself.
  EXPECT_NE(localized("Pull down to refresh..."), "Pull down to refresh...");
}

TEST_F(WaterfallHeaderTest, LastUpdateTextSurvivesARestart) {
  auto h = header();
  const std::string firstText = h->lastUpdatedLabel()->text();
  EXPECT_EQ(firstText, lastUpdated(clock_->now()));
  // Written back at once: a new process reads it from the file.
  pf::core::UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(pf::core::UserDefaults::standardUserDefaults()->stringForKey(NRRefreshWaterfallHeaderView::kLastRefreshKey),
            firstText);

  // Days later a new header shows the stored text, not the current time.
  clock_->advance(3 * 86400);
  auto later = header();
  EXPECT_EQ(later->lastUpdatedLabel()->text(), firstText);
  // Until a refresh finishes and the header returns to normal; the line
  // then tells the time of the refresh.
  later->setState(2);
  // Only records the time of the refresh; the label keeps the old text until the state goes back
  // to 1.
  later->setCurrentDate();
  const pf::core::Date refreshed = clock_->now();
  EXPECT_EQ(later->lastUpdatedLabel()->text(), firstText);
  // Two hours pass before the header returns to normal, so the time of the refresh and the time of
  // the return give different texts.
  clock_->advance(2 * 3600);
  later->setState(1);
  const std::string text = later->lastUpdatedLabel()->text();
  EXPECT_EQ(text, lastUpdated(refreshed));
  EXPECT_NE(text, firstText);
  pf::core::UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(pf::core::UserDefaults::standardUserDefaults()->stringForKey(NRRefreshWaterfallHeaderView::kLastRefreshKey),
            text);
}

TEST_F(WaterfallHeaderTest, StatesAndArrowTurns) {
  auto h = header();
  const auto& arrow = *h->arrowImage();
  // Normal again: no animation.
  h->setState(1);
  EXPECT_FALSE(turning(arrow));

  // Pulled far enough: the arrow turns over in 0.18 seconds.
  h->setState(0);
  EXPECT_EQ(h->statusLabel()->text(), localized("Release to refresh..."));
  EXPECT_FALSE(arrow.isHidden());
  EXPECT_FALSE(h->activityView()->isAnimating());
  ASSERT_TRUE(turning(arrow));
  // Half of the 0.18 s. The wide bounds accept any easing curve but rule out an arrow still at 0
  // or already at pi.
  clock_->advance(0.09);
  const double halfway = std::fabs(shownTurn(arrow));
  EXPECT_GT(halfway, 0.3);
  EXPECT_LT(halfway, 2.9);
  // The total of 0.19 s is just past the end, so the half turn must be complete.
  clock_->advance(0.1);
  EXPECT_NEAR(std::fabs(shownTurn(arrow)), M_PI, 1e-6);

  // Back below the threshold: it turns back, animated.
  h->setState(1);
  ASSERT_TRUE(turning(arrow));
  clock_->advance(0.09);
  EXPECT_GT(std::fabs(shownTurn(arrow)), 0.3);
  clock_->advance(0.1);
  EXPECT_NEAR(shownTurn(arrow), 0, 1e-6);

  // Refreshing: arrow hidden at once, spinner running.
  h->setState(0);
  // Finishes the turn first, so that the refresh starts from an arrow at rest upside down.
  clock_->advance(0.2);
  h->setState(2);
  EXPECT_TRUE(arrow.isHidden());
  EXPECT_TRUE(h->activityView()->isAnimating());
  EXPECT_EQ(h->statusLabel()->text(), localized("Loading..."));
  // Then normal: upright without animation.
  h->setState(1);
  EXPECT_FALSE(arrow.isHidden());
  // Coming from the refreshing state the clock is not advanced at all, yet the arrow must already
  // stand at 0.
  EXPECT_FALSE(turning(arrow));
  EXPECT_NEAR(shownTurn(arrow), 0, 1e-9);
  EXPECT_FALSE(h->activityView()->isAnimating());

  // An unknown value is stored and changes nothing else.
  h->setState(9);
  EXPECT_EQ(h->state(), 9);
  EXPECT_EQ(h->statusLabel()->text(), localized("Pull down to refresh..."));
}

TEST_F(WaterfallHeaderTest, LoadFailedCellStyles) {
  auto owned = NRWaterfallLoadFailedViewCell::create("failed");
  auto& cell = *owned;
  EXPECT_EQ(cell.errorLabel()->superview(), owned);
  EXPECT_EQ(cell.reuseIdentifier(), "failed");
  const std::vector<std::pair<int, const char*>> styles = {{0, "no_broadcast_yet"}, {1, "no_album_yet"}, {2, "Load fail"}};
  for (const auto& [style, key] : styles) {
    cell.setStyle(style);
    EXPECT_EQ(cell.errorLabel()->text(), localized(key)) << style;
    EXPECT_NE(cell.errorLabel()->text(), key) << "untranslated " << key;
  }
  // Sets a known text first, so that the unknown styles below can be seen to leave it alone.
  cell.setStyle(1);
  for (int other : {7, -1, 3}) {
    cell.setStyle(other);
    EXPECT_EQ(cell.errorLabel()->text(), localized("no_album_yet"));
  }
  cell.setFrame(Rect(0, 0, 256, 300));
  // Called by hand, because no window runs the layout for this cell.
  cell.layoutSubviews();
  EXPECT_EQ(cell.errorLabel()->frame(), Rect(0, 0, 256, 300));
  EXPECT_EQ(cell.errorLabel()->textAlignment(), pf::gfx::TextAlignment::Center);
}

}  // namespace
