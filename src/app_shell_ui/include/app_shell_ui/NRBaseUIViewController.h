#pragma once
// The base of the full-screen page controllers (the root page and, later,
// the full-size picture viewer, map, picture flow, album and micro-group
// root). It turns a tap on any part of a message (a tap payload,
// NRClickItem) into what opens the right thing, and hosts the right
// slide-in panel, the web panel, the middle-size picture viewer, the
// picture preview, the emoticon keyboard and the editor, keeping them in
// step with rotation and with the right panel.
//
// Taps are taken at most once every 0.5 seconds (on the injectable clock);
// an ignored tap does not move the recorded time. Screens of other
// subsystems (viewers, map, album, detail pages, web panel) are made through
// NRPageFactory. The music panel is reached through the factory's audio
// player. Main thread only; delayed steps are run-loop timers.
//
// Make controllers with NRBaseUIViewController::create<T>(...), which
// registers the notifications once the controller is held.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_shell/NRContainerView.h"
#include "app_shell_ui/NRMidImageDelegate.h"
#include "app_shell_ui/NRRightSideActionDelegate.h"
#include "app_shell_ui/NRiPadWebViewDelegate.h"
#include "pf/ui/ViewController.h"

namespace pf::core {
struct Notification;
}
class NRMidImageViewer;
class NRPicPreviewView;
class NRRightSideView;
class NRWebPanel;

inline constexpr const char* kNRiPadWebViewShouldCloseNotification = "kNRiPadWebViewShouldCloseNotification";
inline constexpr const char* kNRiPadWebViewCloseNotification = "kNRiPadWebViewCloseNotification";
inline constexpr const char* kTimelineBeginDraggingNotification = "kTimelineBeginDraggingNotification";
inline constexpr const char* kKeyOfTimelineBeginDraggingNotification = "kKeyOfTimelineBeginDraggingNotification";
inline constexpr const char* kNotificationForDisappearSecondPageWhenPortrait =
    "kNotificationForDisappearSecondPageWhenPortrait";
inline constexpr const char* kiPadDavevuzCloseRightViewWhenSwitchHalfPortraitNotification =
    "kiPadDavevuzCloseRightViewWhenSwitchHalfPortraitNotification";

class NRBaseUIViewController : public pf::ui::ViewController,
                               public NRContainerViewDelegate,
                               public NRiPadWebViewDelegate,
                               public NRMidImageDelegate,
                               public NRRightSideActionDelegate {
 public:
  static constexpr double kTapInterval = 0.5;
  static constexpr double kDeleteDelay = 0.5;
  static constexpr double kAudioBounceDuration = 0.5;

  template <class T = NRBaseUIViewController, class... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    auto controller = std::make_shared<T>(std::forward<Args>(args)...);
    controller->registNotificationAndInitData();
    return controller;
  }
  NRBaseUIViewController();  // use create
  ~NRBaseUIViewController() override;

  // Container-view delegate.
  void OnItemClick(const std::shared_ptr<NRClickItem>& item) override;
  bool itemCanSelect() override;
  void CloseRight() override;

  // Right-side actions.
  void openWebView(const std::optional<std::string>& url) override { showWebViewController(url); }
  void openLargeImage(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                      const pf::core::ObjectRef& defaultImage, int pictureType) override {
    showLargeImageView(url, msgRecord, defaultImage, pictureType);
  }
  void openLargeImage(const std::optional<std::string>& url, std::int64_t msgId, int imageType,
                      const pf::core::ObjectRef& defaultImage) override {
    showLargeImageView(url, msgId, imageType, defaultImage);
  }
  void openMapWithLatitude(double latitude, double longitude) override {
    showMapViewWithLatitude(latitude, longitude);
  }
  void openEmailSharing(const std::optional<std::string>& text) override { shareViaEmail(text); }
  void openPhotoAlbum(const std::shared_ptr<NRDataAccount>& account,
                      const std::optional<std::string>& accountId) override {
    showPhotoAlbum(account, accountId);
  }
  void openAudio(const std::shared_ptr<NRDataMsgRecord>& msgRecord, const std::optional<std::string>& url,
                 const std::optional<std::string>& name, const std::optional<std::string>& author,
                 const pf::core::ObjectRef& imageView) override {
    playAudio(msgRecord, url, name, author, imageView);
  }
  void openFaceBoard() override { showFaceKeyBoard(); }
  void closeFaceBoard() override { hideFaceKeyBoard(); }
  void openPreview(std::shared_ptr<const pf::gfx::Image> picture,
                   std::weak_ptr<NRPreviewViewDelegate> delegate) override;
  void closePreview() override;
  std::shared_ptr<NRPicPreviewView> getPicPreview() const override;

  // Middle-size viewer delegate.
  void openOriginImage(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                       const pf::core::ObjectRef& defaultImage, int pictureType) override;
  void midImageDidClose() override { hideMidImageView(); }

  // Web panel delegate.
  void iPadWebViewDidClose() override;
  void iPadWebViewCloseAnimationDidStop(NRWebPanel& panel) override;

  // The right panel, made on first use.
  std::shared_ptr<NRRightSideView> rightSideProtocol();
  // The panel when it exists (never makes it).
  const std::shared_ptr<NRRightSideView>& existingRightSide() const { return rightSide_; }
  const std::shared_ptr<NRWebPanel>& webView() const { return webView_; }
  const std::shared_ptr<NRMidImageViewer>& midImageController() const { return midImage_; }
  const std::shared_ptr<pf::ui::ViewController>& postViewController() const { return postViewController_; }
  const std::shared_ptr<pf::ui::ViewController>& faceKeyBoardController() const { return faceKeyBoard_; }
  const std::vector<std::int64_t>& arrayAudioAnimating() const { return audioAnimating_; }
  int curOrientation() const { return curOrientation_; }

  // Web panel.
  void showWebViewController(const std::optional<std::string>& url);
  void showWebViewInFullScreen(const std::optional<std::string>& url);
  void iPadWebViewShouldCloseWhenHalfScreen();
  void iPadWebViewThreeQuarterToHalfScreen(const pf::core::Notification& n);
  // Pictures.
  void showImageView(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                     const pf::core::ObjectRef& defaultImage, int pictureType);
  void showMidImageView(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                        const pf::core::ObjectRef& defaultImage);
  void hideMidImageView();
  void deleteMidImageView();
  void showLargeImageView(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                          const pf::core::ObjectRef& defaultImage, int pictureType);
  void showLargeImageView(const std::optional<std::string>& url, std::int64_t msgId, int imageType,
                          const pf::core::ObjectRef& defaultImage);
  // Other screens.
  void showMapViewWithLatitude(double latitude, double longitude);
  void showPhotoAlbum(const std::shared_ptr<NRDataAccount>& account, const std::optional<std::string>& accountId);
  void playAudio(const std::shared_ptr<NRDataMsgRecord>& msgRecord, const std::optional<std::string>& url,
                 const std::optional<std::string>& name, const std::optional<std::string>& author,
                 const pf::core::ObjectRef& imageView);
  void shareViaEmail(const std::optional<std::string>& text);
  // The editor calls this with itself when it shows and with null when it closes.
  void setPostViewController(const std::shared_ptr<pf::ui::ViewController>& editor);
  void showFaceKeyBoard();
  void hideFaceKeyBoard();
  void deleteFaceKeyBoard();

  virtual void initMembers();
  virtual void releaseMembers();
  void registNotificationAndInitData();
  virtual void serviceDidEnterBackGround() {}
  virtual void serviceWillEnterForeground();

  // Rotation.
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  void willAnimateRotationToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;
  void viewWillLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidLoad() override;
  void rotateManually();

  // The full area below the status bar for an interface orientation.
  static pf::gfx::Rect fullAreaForOrientation(int orientation);
  // The page the user sees: the top of the key window's navigation stack,
  // or its root page when that is no stack; none without a key window.
  static std::shared_ptr<NRBaseUIViewController> topPage();

 protected:
  static int statusBarOrientation();
  // Posts the web panel's close request and hides the middle-size viewer.
  void closeFirst();

 private:
  // Replaces any open web panel by one showing `url`, three-quarter or full screen.
  void openWebPanel(const std::string& url, bool fullScreen);
  std::shared_ptr<NRBaseUIViewController> self();
  void pushScreenCustomAnimated(const std::shared_ptr<pf::ui::ViewController>& screen);

  std::shared_ptr<NRRightSideView> rightSide_;
  std::shared_ptr<pf::ui::ViewController> postViewController_;
  std::shared_ptr<pf::ui::ViewController> faceKeyBoard_;
  std::shared_ptr<NRWebPanel> webView_;
  std::shared_ptr<NRMidImageViewer> midImage_;
  std::shared_ptr<NRPicPreviewView> picPreview_;
  std::optional<double> lastSelectTime_;
  std::vector<std::int64_t> audioAnimating_;
  bool isRotating_ = false;
  int curOrientation_ = 0;
};
