// The radar sweep: one turn at a time, turns following one another on the
// virtual clock, an interrupted turn ending the repetition, stopping taking
// the view away; drawn over the map in both orientations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "map_ui/NRRadarView.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/map/MapView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Layer.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/Window.h"

namespace {

using pf::gfx::Rect;

class Radar : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
  }
  void TearDown() override {
    window_.reset();
    clock_->advance(1);
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  std::shared_ptr<NRRadarView> onPage(double w, double h) {
    window_ = std::make_shared<pf::ui::Window>(Rect(0, 0, w, h));
    window_->makeKeyAndVisible();
    map_ = std::make_shared<pf::map::MapView>(Rect(0, 20, w, h - 20));
    window_->addSubview(map_);
    map_->setRegion({{39.9135, 116.4065}, {0.02, 0.02}});
    auto radar = NRRadarView::initWithFrame(Rect(0, 0, 600, 600));
    radar->setCenter({w / 2, 20 + (h - 20) / 2});
    window_->addSubview(radar);
    return radar;
  }
  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::shared_ptr<pf::map::MapView> map_;
};

TEST_F(Radar, TurnsFollowOneAnotherUntilStopped) {
  auto radar = onPage(1024, 768);
  EXPECT_FALSE(radar->isAnimating());
  EXPECT_EQ(radar->duration(), 3.0);
  radar->startAnimation();
  radar->startAnimation();  // a second start adds nothing
  EXPECT_TRUE(radar->isAnimating());
  EXPECT_EQ(radar->layer()->animationKeys().size(), 1u);
  EXPECT_EQ(radar->layer()->anchorPoint(), (pf::gfx::Point{1, 1}));
  auto first = radar->layer()->animationForKey(NRRadarView::kAnimationKey);
  // A quarter of a turn after 0.75 s.
  clock_->advance(0.75);
  EXPECT_NEAR(std::get<double>(radar->layer()->presentationValueForKeyPath("transform.rotation.z")), M_PI / 2, 1e-6);
  // After the first turn another one runs.
  clock_->advance(2.5);
  EXPECT_TRUE(radar->isAnimating());
  auto second = radar->layer()->animationForKey(NRRadarView::kAnimationKey);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  clock_->advance(30);
  EXPECT_TRUE(radar->layer()->animationForKey(NRRadarView::kAnimationKey));
  radar->stopAnimation();
  EXPECT_FALSE(radar->isAnimating());
  EXPECT_FALSE(radar->superview());
  EXPECT_TRUE(radar->layer()->animationKeys().empty());
}

TEST_F(Radar, AnInterruptedTurnEndsTheRepetition) {
  auto radar = onPage(768, 1024);
  radar->startAnimation();
  clock_->advance(1);
  radar->layer()->removeAllAnimations();
  clock_->advance(0.1);
  EXPECT_FALSE(radar->isAnimating());
  clock_->advance(5);
  EXPECT_TRUE(radar->layer()->animationKeys().empty());
  EXPECT_TRUE(radar->superview());
}

TEST_F(Radar, DrawnOverTheMapInBothOrientations) {
  std::filesystem::create_directories("artefacts");
  for (int landscape = 0; landscape < 2; ++landscape) {
    const double w = landscape ? 1024 : 768, h = landscape ? 768 : 1024;
    auto radar = onPage(w, h);
    radar->startAnimation();
    const std::string path = std::string("artefacts/radar_") + (landscape ? "landscape" : "portrait") + ".png";
    ASSERT_EQ(pf::ui::Renderer::writePNG(*window_, path), pf::ui::kRenderOK);
    auto picture = pf::ui::Renderer::renderView(*window_);
    ASSERT_TRUE(picture);
    const double cx = w / 2, cy = 20 + (h - 20) / 2;
    // The leading edge runs straight up from the page centre, blue; the tail
    // is to its left and fades; to the right there is only the map.
    const auto edge = picture->pixelColor(int(cx - 1), int(cy - 200));
    EXPECT_GT(edge.b, 0.8);
    EXPECT_LT(edge.r, 0.4);
    const auto tail = picture->pixelColor(int(cx - 40), int(cy - 250));
    EXPECT_GT(tail.b, tail.r + 0.05);
    const auto right = picture->pixelColor(int(cx + 40), int(cy - 250));
    EXPECT_GT(right.r, 0.85);
    // A quarter turn later the edge points right.
    clock_->advance(0.75);
    auto turned = pf::ui::Renderer::renderView(*window_);
    const auto east = turned->pixelColor(int(cx + 200), int(cy - 1));
    EXPECT_GT(east.b, 0.8);
    EXPECT_LT(east.r, 0.4);
    radar->stopAnimation();
  }
}

}  // namespace
