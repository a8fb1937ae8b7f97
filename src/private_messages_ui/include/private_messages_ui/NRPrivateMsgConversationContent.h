#pragma once
// One bubble of a conversation: the time (or the sending label, or the red
// resend control after a failure), the message text, an optional picture
// thumbnail with its upload progress, and the bubble image behind, pulsing
// while the message is being sent. Every rectangle comes from the row's
// layout (laid out for a width of 400). Main thread only.

#include <memory>

#include "timeline_ui/NRMsgDetailContentView.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class ActivityIndicatorView;
class ProgressView;
}  // namespace pf::ui
class NRDataPrivateMsgRecord;
class NRPrivateMsgBodyView;

class NRPrivateMsgConversationContent : public NRMsgDetailContentView {
 public:
  static constexpr const char* kFriendBubble = "t_pelto_letter_content_friends_bg.png";
  static constexpr const char* kOwnBubble = "t_pelto_letter_content_me_bg.png";
  static constexpr const char* kErrorBubble = "t_pelto_letter_content_me_error_bg.png";
  static constexpr const char* kResendIcon = "t_pelto_letter_content_icon_sendagain.png";
  static constexpr const char* kThumbnailBg = "img_timeline_thumbnail_bg.png";
  static constexpr const char* kThumbnailDefault = "img_timeline_default_image.png";
  static constexpr const char* kGifMark = "t_pelto_md_icon_gif.png";
  static constexpr const char* kUploadProgressNotification = "NotificationForCellUploadPicProgress";
  static constexpr const char* kTaskIdKey = "KeyOfTaskIdForUploadMsgPic";
  static constexpr double kMaxThumbWidth = 98;
  static constexpr double kMaxThumbHeight = 73;

  using NRMsgDetailContentView::NRMsgDetailContentView;
  ~NRPrivateMsgConversationContent() override;

  std::shared_ptr<NRDataPrivateMsgRecord> privateRecord() const;
  // Whether the picture is the local file of a message being sent.
  bool isLocalPicture() const;

  void setViewFrame() override;
  void setImageFrame() override;
  void setImageThumbnail(const ImageRef& image) override;
  void setImageThumbnailWithoutAnimation(const ImageRef& image);
  void setLocalImageThumbnail(const ImageRef& image);
  void setEditing(bool editing, bool animated) override;
  void uploadPicProgressNotify(const pf::core::Notification& notification);
  void reSendBtnClicked();
  void imageButtonAction() override;
  // The content draws nothing of its own.
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override {}

  const std::shared_ptr<pf::ui::Label>& timeLabel() const { return timeLabel_; }
  const std::shared_ptr<pf::ui::ImageView>& resendIcon() const { return resendIcon_; }
  const std::shared_ptr<pf::ui::Button>& resendButton() const { return resendButton_; }
  const std::shared_ptr<pf::ui::Button>& resendWordsButton() const { return resendWordsButton_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& resendIndicator() const { return resendIndicator_; }
  const std::shared_ptr<pf::ui::ProgressView>& progressView() const { return progressView_; }
  const std::shared_ptr<pf::ui::View>& progressCover() const { return progressCover_; }
  const std::shared_ptr<pf::ui::ImageView>& bubbleView() const { return bubbleView_; }
  const std::shared_ptr<pf::ui::ImageView>& gifMark() const { return gifMark_; }
  std::shared_ptr<NRPrivateMsgBodyView> bodyView() const;

 private:
  void setTimeFrame();
  void setBodyFrame();
  void setUploadProgressFrame();
  void setPrivateMsgBgFrame();

  std::shared_ptr<pf::ui::Label> timeLabel_;
  std::shared_ptr<pf::ui::ImageView> resendIcon_;
  std::shared_ptr<pf::ui::Button> resendButton_;
  std::shared_ptr<pf::ui::Button> resendWordsButton_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> resendIndicator_;
  std::shared_ptr<pf::ui::ImageView> thumbnailBg_;
  std::shared_ptr<pf::ui::ProgressView> progressView_;
  std::shared_ptr<pf::ui::View> progressCover_;
  std::shared_ptr<pf::ui::ImageView> bubbleView_;
  std::shared_ptr<pf::ui::ImageView> gifMark_;
  bool observing_ = false;
};
