#pragma once
// The body of one message: the styled text the layout set into text frames
// (drawn by the frames themselves), tap areas over the mentions, topics and
// links whose taps the click delegate answers, and, in the wrap form of list
// rows, the picture or shared album, the video or the music box, plus an
// optional whole-body tap area (a referenced message). All geometry comes
// from the layout; the body's own coordinates start at the origin of the
// layout's msgContentRect. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/MenuController.h"
#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}

namespace pf::ui {
class Control;
class GestureRecognizer;
class ImageView;
}  // namespace pf::ui
namespace pf::gfx {
class TextFrame;
}
class NRDataMsgRecord;
class NRElementButtonView;
class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;
class MsgBodyViewProtocol;

class MsgBodyView : public pf::ui::View, public pf::ui::ActionResponder {
 public:
  using ImageRef = std::shared_ptr<const pf::gfx::Image>;

  static constexpr long kAudioDiscTag = 200;
  static constexpr long kMessageClickTag = 202;
  static constexpr const char* kCopyAction = "handleCopyContent:";
  static constexpr double kThumbnailFadeDuration = 0.5;

  // Keeps the layout and the delegate weakly; clear background.
  static std::shared_ptr<MsgBodyView> initWithFrame(const pf::gfx::Rect& frame,
                                                    const std::shared_ptr<NRMsgDetailedCellLayout>& layout,
                                                    const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  explicit MsgBodyView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~MsgBodyView() override;

  // Also records which of the three text taps the delegate answers.
  void setDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate);
  std::shared_ptr<NRMsgItemViewProtocol> delegate() const { return delegate_.lock(); }
  void setRefMsgDelegate(const std::shared_ptr<MsgBodyViewProtocol>& delegate) { refMsgDelegate_ = delegate; }
  void setNeedMessageClickBtn(bool need) { needMessageClickBtn_ = need; }
  void setGestureRecognizerUsed(bool used) { gestureRecognizerUsed_ = used; }

  // Text, overlays and media (list rows).
  void setWrapSubView();
  // Text and overlays only (the owner lays out media).
  void setSubView();

  virtual void setImageThumbnail(const ImageRef& image);
  virtual void setVideoThumbnail(const ImageRef& image);

  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

  // Tap handlers.
  void imageButtonAction();
  void videoButtonAction();
  void audioButtonAction();
  void albumButtonAction();
  void refMsgButtonAction();

  // Copy menu (the detail content view installs it).
  void addLongPressCopyGesture();
  void showActionMenu(pf::ui::GestureRecognizer& recognizer);
  void handleCopyContent();
  bool canBecomeFirstResponder() const override { return true; }
  bool canPerformAction(const std::string& action, const pf::core::Object* sender) override;
  void performAction(const std::string& action, pf::core::Object* sender) override;

  // What the body shows (tests, owners).
  std::shared_ptr<NRDataMsgRecord> dataMsgRecord() const { return dataMsgRecord_.lock(); }
  const pf::gfx::Rect& msgRect() const { return msgRect_; }
  const pf::gfx::Rect& imageRect() const { return imageRect_; }
  const pf::gfx::Rect& videoRect() const { return videoRect_; }
  const pf::gfx::Rect& audioRect() const { return audioRect_; }
  std::shared_ptr<pf::ui::ImageView> imageThumbnailView() const { return imageThumbnailView_.lock(); }
  std::shared_ptr<pf::ui::ImageView> videoThumbnailView() const { return videoThumbnailView_.lock(); }
  std::shared_ptr<pf::ui::ImageView> albumThumbnailView() const { return albumThumbnailView_.lock(); }

 protected:
  void layoutSubviewsForLayoutFrame(const std::shared_ptr<pf::gfx::TextFrame>& frame);
  void setImageFrame();
  void setAlbumFrame();
  void setVideoFrame();
  void setAudioFrame();
  void fitHeight();
  // A tap target over the rectangle calling `action`.
  void addTapTarget(const pf::gfx::Rect& rect, void (MsgBodyView::*action)());
  void overlayPressed(pf::ui::Control& overlay);
  std::shared_ptr<NRMsgDetailedCellLayout> layout() const { return cellLayout_.lock(); }

  std::weak_ptr<NRMsgDetailedCellLayout> cellLayout_;
  std::weak_ptr<NRDataMsgRecord> dataMsgRecord_;
  std::weak_ptr<NRMsgItemViewProtocol> delegate_;
  std::weak_ptr<MsgBodyViewProtocol> refMsgDelegate_;
  bool needMessageClickBtn_ = false;
  bool gestureRecognizerUsed_ = false;
  bool delegateSupportsUserClick_ = false;
  bool delegateSupportsTopicClick_ = false;
  bool delegateSupportsUrlClick_ = false;
  pf::gfx::Rect msgRect_, imageRect_, videoRect_, audioRect_;
  std::optional<std::string> imageUrl_, videoUrl_, audioUrl_;
  std::weak_ptr<pf::ui::ImageView> imageThumbnailView_, videoThumbnailView_, albumThumbnailView_;
};
