#pragma once
// The root page: the bottom of the window's navigation stack for the whole
// process. A base page controller (taps on message items, the right panel,
// the web panel, the viewers) that also owns the screen's fixed parts: the
// left side (navigation bar and content page), the operation area to its
// right, a darkening mask, and the skin background with its 0.8-second fade.
// It is the entry point for the map, the picture flow, the micro-groups, the
// settings and a new post. Members are built by initMembers after each
// finished login and removed by releaseMembers at log-out, so every account
// gets fresh pages; the page itself lives for the process.
//
// Frames (window 768 x 1024 portrait, 1024 x 768 landscape): left side
// (bounds x, y, 552, bounds height); mask (0, 0, 1024, 1024) below it;
// operation area portrait (548, 0, 220, 948), landscape (548, 0, 476, 692).

#include <memory>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "app_shell_ui/NRLeftSideView.h"
#include "app_shell_ui/NRSkinChooserView.h"

namespace pf::ui {
class ImageView;
}
namespace pf::gfx {
class Image;
}

struct NRScreenRequest;

class NRMajorViewController : public NRBaseUIViewController,
                              public NRLeftSideViewDelegate,
                              public NRSkinMainViewProtocol {
 public:
  static constexpr double kBackgroundFadeDuration = 0.8;
  static constexpr long kBackgroundTag = 24;
  static constexpr long kBackgroundFadeTag = 25;
  static constexpr const char* kBackgroundAnimation = "NrAnimationsTagBgGroundImage";

  NRMajorViewController();  // use NRBaseUIViewController::create<NRMajorViewController>()
  ~NRMajorViewController() override;

  void loadView() override;
  void initMembers() override;
  void releaseMembers() override;

  // Left side delegate.
  void toolsButtonDidClick(int tag) override;
  void closeWebViewIfExist() override { iPadWebViewDidClose(); }
  void tabPageWillChange() override;

  // Operation area head.
  void onSkinClicked() { showSkinMainView(); }
  void onMyArroundClicked() { showMapViewAroundUser(); }
  void onPictureBlogClicked() { showPictureBlog(0); }
  void onMyMicroGroupClicked();

  // Navigation entries.
  void switchToPage(int pageType, int tabIndex);
  void switchHomePage() { switchToPage(kNRPageTypeHome, 0); }
  void switchToHallHottopic() { switchToPage(kNRPageTypeDiscoveryHall, 0); }
  void showPictureBlog(std::int64_t channelId);
  void showMapViewAroundTweet();
  void showMapViewAroundUser();
  void showMapViewAroundTweetWithLatitude(double latitude, double longitude);
  void showMapViewAroundUserWithLatitude(double latitude, double longitude);
  void showMapViewWithNeighbourhoodTweets(const pf::core::ObjectRef& messages, const pf::core::ObjectRef& location);
  void showMapViewWithNeighbourhoodUsers(const pf::core::ObjectRef& users, const pf::core::ObjectRef& location,
                                         int gender);
  void showMapViewController(const std::shared_ptr<pf::ui::ViewController>& map);
  void alwaysShowUserGuide();
  void setEditProfileController(const std::shared_ptr<pf::ui::ViewController>& editor);

  // Skin background.
  void getBgGroundView();
  // Fits the picture to the usable screen of the orientation; NO (and no
  // change) when an animated change is asked for while a fade runs.
  bool setBgGroundView(int orientation, const std::shared_ptr<const pf::gfx::Image>& picture, bool animated);
  void animationDidStopSetBg(const std::string& animationID, bool finished);
  bool bShowBging() const { return bShowBging_; }

  // Skin chooser.
  void showSkinMainView();
  void closeSkinMainView() override;
  bool switchBgImage(const std::shared_ptr<const pf::gfx::Image>& image) override;
  bool switchBgImage() override;
  bool isShowBging() override { return bShowBging_; }
  const std::shared_ptr<NRSkinChooserView>& skinMainView() const { return skinMainView_; }

  void serviceWillEnterForeground() override;
  void serviceDidEnterBackGround() override { NRBaseUIViewController::serviceDidEnterBackGround(); }
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;

  const std::shared_ptr<NRLeftSideView>& leftSideView() const { return leftSideView_; }
  const std::shared_ptr<pf::ui::View>& operationAreaView() const { return operationAreaView_; }
  const std::shared_ptr<pf::ui::View>& bgMaskView() const { return bgMaskView_; }
  const std::shared_ptr<pf::ui::ImageView>& bgGroundView() const { return bgGroundView_; }
  const std::shared_ptr<pf::ui::ImageView>& bgGroundViewNull() const { return bgGroundViewNull_; }
  const std::shared_ptr<pf::ui::ViewController>& editProfileController() const { return editProfileController_; }

  static pf::gfx::Rect operationAreaFrame(int orientation);

 private:
  void initUI();
  void showMap(NRScreenRequest request);
  std::shared_ptr<NRLeftSideView> leftSideView_;
  std::shared_ptr<pf::ui::ViewController> editProfileController_;
  std::shared_ptr<pf::ui::View> operationAreaView_;
  std::shared_ptr<pf::ui::View> bgMaskView_;
  std::shared_ptr<pf::ui::ImageView> bgGroundView_;
  std::shared_ptr<pf::ui::ImageView> bgGroundViewNull_;
  bool bShowBging_ = false;
  std::shared_ptr<NRSkinChooserView> skinMainView_;
};
