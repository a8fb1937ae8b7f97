#pragma once
// The album page's side panel about the album's owner: head picture, names,
// the counts of posts, followers and followed accounts, a follow button (on
// other users' albums), the profile summary and, below it, the album chooser
// (the user album button and the topic albums). In landscape it stands fixed
// beside the pictures; in portrait it lies over them and slides out to a pull
// tab (by the tab, by dragging, or when the page asks), fading while out.
// Taps go to the delegate (the page); the only request it makes itself is the
// head picture's download.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/View.h"
#include "pictures_ui/NRPhotoAlbumWebView.h"
#include "pictures_ui/NRTopicPanel.h"

class NRDataAccount;
class NRDataSmpTopic;
class NRTopicPhotoAlbumButton;
namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class Control;
class GestureRecognizer;
class ImageView;
class Label;
}  // namespace pf::ui

// Every report has a default that does nothing.
class NRPhotoAlbumProfileViewDelegate {
 public:
  virtual ~NRPhotoAlbumProfileViewDelegate() = default;
  virtual void followButtonClicked() {}
  virtual void photoAlbumClicked() {}
  virtual void headerButtonClicked() {}
  virtual void topicPhotoAlbumClicked(const std::shared_ptr<NRDataSmpTopic>& topic) {}
};

class NRPhotoAlbumProfileView : public pf::ui::View,
                                public NRTopicPanelDelegate,
                                public NRPhotoAlbumWebViewDelegate {
 public:
  static constexpr long kBackgroundTag = 666;
  static constexpr long kBroadcastButtonTag = 887;
  static constexpr long kFansButtonTag = 890;
  static constexpr long kIdolButtonTag = 893;
  static constexpr long kFollowButtonTag = 896;
  static constexpr long kPhotoAlbumButtonTag = 897;
  static constexpr long kHandleButtonTag = 899;
  static constexpr long kHeaderButtonTag = 900;
  // The caption and number labels of a count button: its tag + 1 and + 2.
  static constexpr long kCaptionOffset = 1;
  static constexpr long kNumberOffset = 2;
  static constexpr double kPanelWidth = 256;
  static constexpr double kPortraitWidth = 279;
  static constexpr double kOutX = -256;
  // Let go left of this, the panel slides out; at it or right of it, in.
  static constexpr double kSlideThreshold = -126;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kFadeDelay = 0.8;
  static constexpr double kFadeDuration = 0.3;
  static constexpr double kFadedAlpha = 0.4;
  static constexpr int kHeadSize = 50;
  static constexpr const char* kDefaultFace = "defaultface.png";

  // type 0: the viewer's own album (no follow button); 1: another user's.
  static std::shared_ptr<NRPhotoAlbumProfileView> create(int type, const std::string& accountId);
  NRPhotoAlbumProfileView(int type, std::string accountId);  // use create()
  ~NRPhotoAlbumProfileView() override;

  // Lays the panel out for the orientation and fills it from the record
  // (nil: only head, names and counts, with "--").
  void layoutWithSimpleAccount(const std::shared_ptr<NRDataAccount>& account, int orientation);
  // Non-empty: the topic albums show; empty: they hide.
  void setTopicDataArray(const std::vector<std::shared_ptr<NRDataSmpTopic>>& topics);
  // The highlight behind the user album button.
  void setPhotoAlbumFocus(bool focus);
  bool isFollow() const { return isFollow_; }
  void setIsFollow(bool follow);
  std::shared_ptr<const pf::gfx::Image> headImage() const;
  // In portrait, slides the panel out unless it is (nearly) out already.
  void setProfileViewToIdelState();
  void setHandleButtonState(bool state);
  void handleButtonState(bool state);
  void requestHeadImage(const std::optional<std::string>& url);
  void faceIconLoadFinish(const pf::core::Notification& n);
  void layoutCarriageViewWithRect(const pf::gfx::Rect& rect);
  void buttonClicked(pf::ui::Control& sender);
  void handleSingleFingerEvent(pf::ui::GestureRecognizer& recognizer);

  // The summary and the topic panel's reports.
  void photoAlbumWebView(NRPhotoAlbumWebView& view, pf::gfx::Size size) override;
  void photoAlbumWebViewSizeWillChange(pf::gfx::Size size, bool animated) override;
  void topicSelected(const std::shared_ptr<NRDataSmpTopic>& topic) override;

  std::shared_ptr<NRPhotoAlbumProfileViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRPhotoAlbumProfileViewDelegate> d) { delegate_ = std::move(d); }
  int type() const { return type_; }
  const std::shared_ptr<NRTopicPanel>& topicPanel() const { return topicPanel_; }
  const std::shared_ptr<NRPhotoAlbumWebView>& summaryWebView() const { return summaryWebView_; }
  const std::shared_ptr<pf::ui::View>& carriageView() const { return carriageView_; }
  const std::shared_ptr<NRTopicPhotoAlbumButton>& photoAlbumButton() const { return photoAlbumButton_; }
  const std::shared_ptr<pf::ui::View>& photoAlbumFocusView() const { return photoAlbumFocusView_; }
  const std::shared_ptr<pf::ui::Button>& headerButton() const { return headerButton_; }
  const std::shared_ptr<pf::ui::Button>& followButton() const { return followButton_; }
  const std::shared_ptr<pf::ui::Button>& handleButton() const { return handleButton_; }
  const std::shared_ptr<pf::ui::ImageView>& vipIconView() const { return vipIconView_; }
  const std::shared_ptr<pf::ui::Label>& nameLable() const { return nameLable_; }
  const std::shared_ptr<pf::ui::Label>& accountIdLable() const { return accountIdLable_; }
  const std::shared_ptr<pf::ui::ImageView>& backgroundView() const { return backgroundView_; }
  // The number label of a count button (887, 890 or 893).
  std::shared_ptr<pf::ui::Label> numberLabelOf(long buttonTag) const;
  const std::optional<std::string>& imageRequestContext() const { return imageRequestContext_; }

 private:
  void setUp(const std::string& accountId);
  void initCarriageAndSubviews();
  std::shared_ptr<pf::ui::Button> makeCountButton(long tag, const char* captionKey);
  void cancelHeadRequest();
  bool isPortraitNow() const;
  void slideTo(double x, bool in);

  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<pf::ui::ImageView> headerBtnImageView_;
  std::shared_ptr<pf::ui::Button> headerButton_;
  std::shared_ptr<pf::ui::ImageView> vipIconView_;
  std::shared_ptr<pf::ui::Label> nameLable_;
  std::shared_ptr<pf::ui::Label> accountIdLable_;
  std::shared_ptr<pf::ui::Button> broadcastNumButton_;
  std::shared_ptr<pf::ui::Button> fansNumButton_;
  std::shared_ptr<pf::ui::Button> idolNumButton_;
  std::shared_ptr<pf::ui::Button> followButton_;
  std::shared_ptr<NRPhotoAlbumWebView> summaryWebView_;
  std::shared_ptr<pf::ui::View> carriageView_;
  std::shared_ptr<NRTopicPhotoAlbumButton> photoAlbumButton_;
  std::shared_ptr<NRTopicPanel> topicPanel_;
  std::shared_ptr<pf::ui::Button> handleButton_;
  std::shared_ptr<pf::ui::View> photoAlbumFocusView_;
  std::optional<std::string> imageRequestContext_;
  std::weak_ptr<NRPhotoAlbumProfileViewDelegate> delegate_;
  bool isFollow_ = false;
  int type_ = 1;
  int orientation_ = 1;
  double panStartX_ = 0;
};
