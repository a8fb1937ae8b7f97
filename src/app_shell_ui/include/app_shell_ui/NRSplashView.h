#pragma once
// The splash shown behind an automatic login: the start image as background
// and, in front, the server's campaign picture valid now (at half its pixel
// size) or the built-in splash picture. The picture fades in over 0.6
// seconds (or simply waits 0.6 seconds) and then "kNotificationSplashTimeOut"
// is posted once, one of the two events that open the login gate.
//
// Frames for the usable screen: background (0, 0, 768, 1004) in portrait,
// (0, 0, 1024, 748) in landscape; the picture centred horizontally, 100
// points from the top in portrait and at the top in landscape; the built-in
// picture is 768 x 635. Main thread only; waits are on the injectable clock.

#include <functional>
#include <memory>

#include "pf/ui/View.h"

namespace pf::core {
class Timer;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class ImageView;
}

inline constexpr const char* kNotificationSplashTimeOut = "kNotificationSplashTimeOut";

class NRSplashView : public pf::ui::View {
 public:
  static constexpr double kSplashDuration = 0.6;
  static constexpr const char* kPortraitImage = "Default-Portrait~ipad.png";
  static constexpr const char* kLandscapeImage = "Default-Landscape~ipad.png";
  static constexpr const char* kBuiltInImage = "Default_splash.png";

  // Where the campaign picture comes from (default: the latest-configuration
  // manager's getSplashScreenImage). Tests and the start-up may replace it.
  using PictureSource = std::function<std::shared_ptr<pf::gfx::Image>()>;
  static void setPictureSource(PictureSource source);

  static std::shared_ptr<NRSplashView> create(const pf::gfx::Rect& frame, bool isAnimated);
  explicit NRSplashView(const pf::gfx::Rect& frame);  // use create
  ~NRSplashView() override;

  void willAnimateRotationToInterfaceOrientation(int orientation);

  const std::shared_ptr<pf::ui::ImageView>& backgroundView() const { return bkgView_; }
  const std::shared_ptr<pf::ui::ImageView>& pictureView() const { return pictureView_; }
  bool showsCampaignPicture() const { return campaign_; }

 private:
  void createBkgView();
  void createCustomizeSplashImage(bool isAnimated);
  void doSplashAnimation();
  void timerFired();

  std::shared_ptr<pf::ui::ImageView> bkgView_;
  std::shared_ptr<pf::ui::ImageView> pictureView_;
  std::shared_ptr<pf::core::Timer> timer_;
  bool campaign_ = false;
};
