#pragma once
// The full-size picture viewer: a black page that downloads one picture
// (a message's, or a head picture by id) through the image manager while it
// shows the caller's small picture, a progress bar and the received size,
// then shows it zoomable or plays it when it is an animated GIF. A toolbar
// on the right saves the picture to the photo album and, for message
// pictures of picture type 1, opens the author's album. A tap closes it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_shell_ui/NRBaseUIViewController.h"
#include "pf/ui/ScrollView.h"
#include "pictures/ImageScrollViewDelegate.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class ActivityIndicatorView;
class Control;
class ImageView;
class Label;
class ProgressView;
}  // namespace pf::ui

class ImageScrollView;
class NRDataMsgRecord;
class NRImageToolBarButton;

class NRLargerImageController : public NRBaseUIViewController,
                                public pf::ui::ScrollViewDelegate,
                                public ImageScrollViewDelegate {
 public:
  static constexpr int kRequestSize = 2000;
  static constexpr int kHeadImageType = 3;
  static constexpr int kMessageImageType = 8;

  // Message picture / picture by id and image type; made through create<>.
  NRLargerImageController(const std::optional<std::string>& url, const std::shared_ptr<NRDataMsgRecord>& msgRecord,
                          std::shared_ptr<const pf::gfx::Image> defaultImage, int pictureType);
  NRLargerImageController(const std::optional<std::string>& url, std::int64_t msgId, int imageType,
                          std::shared_ptr<const pf::gfx::Image> defaultImage);
  ~NRLargerImageController() override;

  void viewDidLoad() override;
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  // The picture shown is fitted again to the turned page.
  void didRotateFromInterfaceOrientation(int fromOrientation) override;
  // The page takes the turned size at the layout pass after the turn (the
  // navigation controller sizes it then): the picture is fitted to it there.
  void viewDidLayoutSubviews() override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void serviceDidEnterBackGround() override;
  void serviceWillEnterForeground() override;

  void getImageFromNetWork();
  // The message's own local picture file when the viewer opens with it (a
  // picture still to be sent); null otherwise.
  std::shared_ptr<pf::gfx::Image> localPicture() const;
  static constexpr std::uintmax_t kLocalPictureLimit = 32u * 1024u * 1024u;
  void btnSaveAction();
  void photoAlbumAction();
  // Closes the page.
  void scrollViewClose() override;
  std::shared_ptr<pf::ui::View> viewForZoomingInScrollView(pf::ui::ScrollView& scrollView) override;

  // State, for the tests and the shell.
  int requestImageSize() const { return requestImageSize_; }
  int imageType() const { return imageType_; }
  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  bool isNeedAlbumBtn() const { return isNeedAlbumBtn_; }
  bool isLoading() const { return loading_; }
  bool isGifImage() const { return isGifImage_; }
  const std::optional<std::string>& gifPath() const { return gifPath_; }
  const std::optional<std::string>& requestContext() const { return requestContext_; }
  std::int64_t receivedLength() const { return recvDataLen_; }
  const std::shared_ptr<ImageScrollView>& imageScrollView() const { return imageScrollView_; }
  const std::shared_ptr<pf::ui::ImageView>& defaultImageView() const { return defaultImageView_; }
  const std::shared_ptr<pf::ui::ProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<pf::ui::Label>& progressInfo() const { return progressInfo_; }
  const std::shared_ptr<pf::ui::View>& toolBarView() const { return toolBarView_; }
  const std::shared_ptr<NRImageToolBarButton>& saveImageButton() const { return saveImageButton_; }
  const std::shared_ptr<NRImageToolBarButton>& photoAlbumButton() const { return photoAlbumButton_; }
  const std::shared_ptr<pf::ui::ImageView>& gifImageView() const { return gifImageUIView_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activityView() const { return activityView_; }

  // The received and total sizes as the page writes them.
  static std::string progressText(std::int64_t received, std::int64_t total);

 private:
  void onSave(pf::ui::Control&) { btnSaveAction(); }
  void onAlbum(pf::ui::Control&) { photoAlbumAction(); }
  void progressNotify(const pf::core::Notification& n);
  void loadFinish(const pf::core::Notification& n);
  void displayImage(const std::shared_ptr<const pf::gfx::Image>& image);
  void displayImageGif(const std::optional<std::string>& path);
  void saveFinished(int error);
  void adjustToolBarPos(bool landscape);
  void adjustProgressBars(bool landscape);
  void adjustGifImage(bool landscape);
  // Fits the shown picture to the zoom view as it is now: a very tall one
  // to the width from its top, any other whole.
  void fitPicture(bool landscape);
  // The zoom view's size the picture was last fitted to.
  pf::gfx::Size fittedTo_{};
  void cancelRequest();
  std::shared_ptr<NRImageToolBarButton> makeButton(const pf::gfx::Rect& frame, const pf::gfx::Rect& textFrame,
                                                   const char* background, const char* titleKey);
  std::shared_ptr<NRLargerImageController> me();

  std::optional<std::string> imageUrl_;
  int requestImageSize_ = kRequestSize;
  std::int64_t msgId_ = 0;
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  int imageType_ = kMessageImageType;
  bool isNeedAlbumBtn_ = false;
  std::optional<std::string> requestContext_;
  std::int64_t recvDataLen_ = 0;
  bool loading_ = false;
  std::shared_ptr<const pf::gfx::Image> defaultImage_;
  std::shared_ptr<ImageScrollView> imageScrollView_;
  std::shared_ptr<pf::ui::ImageView> defaultImageView_;
  std::shared_ptr<pf::ui::ProgressView> progressView_;
  std::shared_ptr<pf::ui::Label> progressInfo_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activityView_;
  std::shared_ptr<pf::ui::View> toolBarView_;
  std::shared_ptr<NRImageToolBarButton> photoAlbumButton_;
  std::shared_ptr<NRImageToolBarButton> saveImageButton_;
  std::shared_ptr<pf::ui::ImageView> gifImageUIView_;
  std::optional<std::string> gifPath_;
  bool isGifImage_ = false;
};
