#pragma once
// The panel at the bottom of the original-picture pager. Folded: a strip
// with the author's face, the message cut to a few lines and the action
// toolbar. Unfolded: it rises, shows the whole message with the referenced
// one, a split line and the comments, then shrinks to fit the comments once
// they are loaded. A one-finger tap toggles it, a swipe down folds and a
// swipe up unfolds it; the toolbar's actions go to the pager.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"
#include "pictures_ui/NRRawImageToolBar.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class Button;
class ImageView;
}  // namespace pf::ui
class NRDataMsgRecord;
class NRDataSimpleAccount;
class NRRawImageCommentListView;
class NRRawImageContentView;

class NRRawImageContentBannerDelegate {
 public:
  virtual ~NRRawImageContentBannerDelegate() = default;
  virtual void reBroadcastBtnClicked() = 0;
  virtual void commentBtnClicked() = 0;
  virtual void collectBtnClicked() = 0;
  virtual void saveBtnClicked() = 0;
};

class NRRawImageContentBannerView : public pf::ui::View, public NRImageToolBarDelegate {
 public:
  static constexpr long kFaceTag = 998;
  static constexpr long kBadgeTag = 999;

  // The banner's rectangles in the pager for the current orientation.
  static pf::gfx::Rect foldedFrame();
  static pf::gfx::Rect unfoldedFrame();
  static pf::gfx::Rect messageRect();

  static std::shared_ptr<NRRawImageContentBannerView> create(const pf::gfx::Rect& frame,
                                                             std::shared_ptr<NRDataMsgRecord> msg);
  explicit NRRawImageContentBannerView(const pf::gfx::Rect& frame);  // use create
  ~NRRawImageContentBannerView() override;

  void reSetContentBannerView(const pf::gfx::Rect& rect, std::shared_ptr<NRDataMsgRecord> msg);
  void reSetContentBannerViewRect(const pf::gfx::Rect& rect, bool folded);
  void layoutSubviewsWhenIsFolded();
  void layoutSubviewsWhenUnFolded();
  void layoutSubviewsWhenRotation(const pf::gfx::Rect& rect);
  void setToolBarBtnEnabled(bool enabled, int tag);
  // Leaves the comment list's manager and drops the face request.
  void detach();

  // Toolbar.
  void saveBtnClicked() override;
  void collectBtnClicked() override;
  void commentBtnClicked() override;
  void reBroadcastBtnClicked() override;

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  bool isFolded() const { return isFolded_; }
  void setIsFolded(bool f) { isFolded_ = f; }
  std::shared_ptr<NRRawImageContentBannerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRRawImageContentBannerDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  const std::shared_ptr<NRDataSimpleAccount>& simpleAcc() const { return simpleAcc_; }
  const std::optional<std::string>& faceIconRequest() const { return faceIconRequest_; }
  bool isLoadCommentListFinish() const { return isLoadCommentListFinish_; }

  // Parts (pager and tests).
  const std::shared_ptr<NRRawImageContentView>& imageContentView() const { return imageContentView_; }
  const std::shared_ptr<NRRawImageToolBar>& imageToolBar() const { return imageToolBar_; }
  const std::shared_ptr<NRRawImageCommentListView>& commentListView() const { return commentListView_; }
  const std::shared_ptr<pf::ui::View>& faceIconView() const { return faceIconView_; }
  const std::shared_ptr<pf::ui::ImageView>& separatorView() const { return separatorView_; }
  const std::shared_ptr<pf::ui::ImageView>& spliteView() const { return spliteView_; }
  const std::shared_ptr<pf::ui::View>& backgroundView() const { return rawImageContentBkgView_; }
  std::shared_ptr<pf::ui::ImageView> faceImageView() const;

 private:
  void initLogic();
  void initUI();
  void placeFixedParts();
  void resetContentViewAfterLoadFinish(bool animate);
  void ramImageContentCommentRefreshFinish();
  void getFaceIconImage();
  void faceIconImageFinish(const pf::core::Notification& n, const std::optional<std::string>& author);
  // kNotificationForAccountFaceSaved: the message shown takes the new face;
  // the banner fetches it when the author is that account.
  void accountFaceSaved(const pf::core::Notification& n);
  void faceIconClicked();
  void cancelFaceRequest();
  std::shared_ptr<NRRawImageContentBannerView> me();

  std::shared_ptr<NRRawImageContentView> imageContentView_;
  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::shared_ptr<NRDataSimpleAccount> simpleAcc_;
  std::shared_ptr<pf::ui::View> rawImageContentBkgView_;
  std::shared_ptr<pf::ui::View> faceIconView_;
  std::shared_ptr<pf::ui::ImageView> separatorView_;
  std::shared_ptr<pf::ui::ImageView> spliteView_;
  std::shared_ptr<NRRawImageToolBar> imageToolBar_;
  std::shared_ptr<NRRawImageCommentListView> commentListView_;
  bool isFolded_ = true;
  bool isLoadCommentListFinish_ = false;
  bool isSingleTap_ = false;
  std::optional<std::string> faceIconRequest_;
  std::weak_ptr<NRRawImageContentBannerDelegate> delegate_;
};
