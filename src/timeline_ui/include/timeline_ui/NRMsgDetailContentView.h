#pragma once
// One whole message at full size, the content of the detail page's message
// row: the text of the message and of the message it references over its
// framed background, the album, picture or GIF, the video shot, the music
// group, a small map with the address, the post times and sources of both
// messages, and the comment-count line with its refresh button. Every
// rectangle and font size comes from the row's layout (laid out with
// layoutMsgAndFooterWithWidth or layoutSubElementWithWidth); the view only
// fits downloaded pictures into their rectangles.
//
// Other screens derive their message views from it and replace single
// builders (setViewFrame, setMsgContentFrame, setImageFrame, the image
// hooks, the tap handlers, drawRect) while reusing the fields below.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/map/Geometry.h"
#include "pf/map/MapView.h"
#include "timeline_ui/BaseCellContentView.h"

namespace pf::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class MsgBodyView;
class NRDataMsgRecord;

// The coordinate unchanged when its map point lies in the projection's
// world; otherwise the coordinate of the nearest point of the world's edge.
pf::map::Coordinate clampCoordinateToMapWorld(pf::map::Coordinate coordinate);

class NRMsgDetailContentView : public BaseCellContentView, public pf::map::MapViewDelegate {
 public:
  static constexpr const char* kRefBgImage = "timeline_refmsg_bg_default.png";
  static constexpr const char* kImagePlaceholder = "img_detail_default_image.png";
  static constexpr const char* kVideoPlaceholder = "img_detail_default_video.png";
  static constexpr const char* kAlbumBgImage = "pelto_detail_share_album_bg.png";
  static constexpr const char* kAlbumDefaultImage = "pelto_detail_share_album_default.png";
  static constexpr const char* kAlbumTagImage = "pelto_detail_share_album_tag.png";
  static constexpr const char* kMusicLogoImage = "t_pelto_xiangqing_musiclogo.png";
  static constexpr const char* kMusicPlayImage = "music_play_default.png";
  static constexpr const char* kMusicPlayPressedImage = "music_play_pressed.png";
  static constexpr const char* kRefreshImage = "img_detail_refresh_in_cell.png";
  static constexpr const char* kRefreshPressedImage = "img_detail_refresh_in_cell_pressed.png";
  static constexpr const char* kVideoPlayImage = "videoPlayButton.png";
  static constexpr const char* kPinReuseIdentifier = "userAnnotation";
  static constexpr std::uint32_t kOwnTextColor = 0x262626;
  static constexpr std::uint32_t kRefTextColor = 0xB1B1B1;
  static constexpr std::uint32_t kMapBorderColor = 0xDAE1E2;
  // The smallest tap target around a picture.
  static constexpr double kMinTapSize = 44;
  static constexpr double kMapSpan = 0.01;
  static constexpr int kRefreshPageSize = 10;

  explicit NRMsgDetailContentView(const pf::gfx::Rect& frame = {});
  ~NRMsgDetailContentView() override;

  // ---- Builders (each runs once per build, started by setViewFrame) ----
  void setViewFrame() override;
  virtual void setMsgContentFrame();
  void setRefMsgBgFrame() override;
  virtual void setAlbumFrame();
  virtual void setImageFrame();
  virtual void setVideoFrame();
  virtual void setAudioFrame();
  virtual void setMapFrame();
  virtual void setLbsInfoFrame();
  virtual void setDetailedPostTimeFrame();
  virtual void setDetailedPostOriginFrame();
  virtual void setDetailedRefTimesFrame();

  // ---- Downloaded media (the detail row hands them in) ----
  void setImageThumbnail(const ImageRef& image) override;
  // A view playing a GIF, shown in the picture's place with a fade-in.
  virtual void setGifImageThumbnail(const std::shared_ptr<pf::ui::ImageView>& gifView);
  void setVideoThumbnail(const ImageRef& image) override;
  // The picture shown now (null before one is shown).
  ImageRef getImageThumbnail() const;
  void startLoadingGifIndicator();
  void stopLoadingGifIndicator();

  // ---- Comment refresh ----
  // Adds the refresh spinner and starts it (made on first use).
  virtual void startRefreshIndicator();
  // Only while refreshing: the spinner goes, the refresh icon and button return.
  virtual void stopRefreshIndicator();
  // Called at the end of stopRefreshIndicator.
  virtual void ResetRefCount() {}
  // The comment count label shows the record's count again (after the
  // comments were loaded, which sets it to the thread's total).
  void updateRefCount();
  static std::string refCountText(const NRDataMsgRecord& record);
  bool isRefreshing() const { return isRefreshing_; }

  bool isHighlighted() const { return isHighlighted_; }
  void setIsHighlighted(bool highlighted) { isHighlighted_ = highlighted; }

  // ---- Taps ----
  virtual void imageButtonAction();
  virtual void albumButtonAction();
  virtual void videoButtonAction();
  virtual void audioButtonAction();
  virtual void mapClicked();
  virtual void refreshBtnClicked();

  // Map delegate: a green pin for the message's place.
  std::shared_ptr<pf::map::AnnotationView> viewForAnnotation(pf::map::MapView& map,
                                                             const std::shared_ptr<pf::map::Annotation>& annotation) override;

  // The bottom line across the full width.
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

  // What the view holds (owners and tests).
  const std::shared_ptr<MsgBodyView>& msgBodyView() const { return msgBodyView_; }
  const std::shared_ptr<MsgBodyView>& refMsgBodyView() const { return refMsgBodyView_; }
  const std::shared_ptr<pf::ui::ImageView>& imageThumbnailView() const { return imageThumbnailView_; }
  const std::shared_ptr<pf::ui::Button>& imageThumbnailButton() const { return imageThumbnailButton_; }
  const std::shared_ptr<pf::ui::ImageView>& albumThumbnailView() const { return albumThumbnailView_; }
  const std::shared_ptr<pf::ui::Button>& videoThumbnailButton() const { return videoThumbnailButton_; }
  const std::shared_ptr<pf::ui::Button>& audioThumbnailButton() const { return audioThumbnailButton_; }
  std::shared_ptr<pf::ui::ImageView> gifImageView() const { return gifImageView_.lock(); }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& gifImageIndicator() const { return gifImageIndicator_; }
  const std::shared_ptr<pf::ui::Label>& refCountLabel() const { return refCountLabel_; }
  const std::shared_ptr<pf::ui::Button>& refreshBtn() const { return refreshBtn_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& refreshIndicator() const { return refreshIndicator_; }
  const std::shared_ptr<pf::map::MapView>& mapView() const { return mapView_; }
  const std::optional<std::string>& imageUrl() const { return imageUrl_; }
  const std::optional<std::string>& videoUrl() const { return videoUrl_; }
  const std::optional<std::string>& audioUrl() const { return audioUrl_; }

 protected:
  double separatorInset() const override { return 0; }
  // The record that carries the picture, video, music or map (the message
  // itself, else the referenced one when it has that kind), or null.
  std::shared_ptr<NRDataMsgRecord> mapRecord() const;
  // A glowing tap button over the frame calling `action`.
  std::shared_ptr<pf::ui::Button> tapButton(const pf::gfx::Rect& frame, void (NRMsgDetailContentView::*action)());

  std::shared_ptr<MsgBodyView> msgBodyView_;
  std::shared_ptr<MsgBodyView> refMsgBodyView_;
  std::shared_ptr<pf::ui::ImageView> imageThumbnailView_;
  std::shared_ptr<pf::ui::Button> imageThumbnailButton_;
  std::shared_ptr<pf::ui::ImageView> albumThumbnailView_;
  std::shared_ptr<pf::ui::Button> videoThumbnailButton_;
  std::shared_ptr<pf::ui::Button> audioThumbnailButton_;
  std::weak_ptr<pf::ui::ImageView> gifImageView_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> gifImageIndicator_;
  std::optional<std::string> imageUrl_;
  std::optional<std::string> videoUrl_;
  std::optional<std::string> audioUrl_;
  std::shared_ptr<pf::ui::Label> refCountLabel_;
  std::shared_ptr<pf::ui::Button> refreshBtn_;
  // Subclasses put an image beside the refresh button; never made here.
  std::shared_ptr<pf::ui::ImageView> refreshImgView_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> refreshIndicator_;
  std::shared_ptr<pf::map::MapView> mapView_;
  bool isRefreshing_ = false;
  bool isHighlighted_ = false;
};
