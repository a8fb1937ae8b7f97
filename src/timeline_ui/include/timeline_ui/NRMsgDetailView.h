#pragma once
// The page of one message with its comments, shown in the right-hand panel
// or pushed on another page's stack: a head strip of 80 points (author,
// function buttons, close) over a list whose row 0 is the message and whose
// other rows are its comments (NRDetailPageAdapter). Opened with a record,
// or with an id whose record is fetched first. The page answers the taps
// of its rows, turns the comment list's reports into the list's refresh and
// load-more endings, and carries the actions on the message (keep, delete,
// dialog, mail, copy, shield, report). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app_shell/YLView.h"
#include "logic/NRCollectionManagerProtocol.h"
#include "logic/NRMessageDetailCommentListProtocol.h"
#include "logic/NRInformManagerPtotocol.h"
#include "logic/NRMessageDetailProtocol.h"
#include "logic/NRMsgCmtListProtocol.h"
#include "pf/ui/AlertView.h"
#include "richtext/NRMsgItemViewProtocol.h"
#include "settings_diagnostics/NRShieldRemindManager.h"

namespace pf::gfx {
class Image;
}
namespace pf::core {
struct Notification;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRBasePageView;
class NRCombineButton;
class NRDetailPageAdapter;
class NRHandlerBase;

class NRMsgDetailView : public YLView,
                        public NRMessageDetailCommentListDelegate,
                        public NRMessageDetailGetMsgInfoDelegate,
                        public NRMsgItemViewProtocol,
                        public NRMessageDetailDelegate,
                        public NRShieldRemindManagerDelegate,
                        public NRInformManagerDelegate,
                        public NRCollectionManagerReportDelegate,
                        public pf::ui::ActionSheetDelegate,
                        public pf::ui::AlertViewDelegate {
 public:
  static constexpr double kHeadHeight = 80;
  static constexpr long kFaceTag = 12;
  static constexpr long kNickNameTag = 800;
  static constexpr long kAccountIdTag = 801;
  static constexpr std::uint32_t kBackgroundColour = 0xF5F5F5;
  static constexpr double kPortraitListHeight = 924;
  static constexpr double kLandscapeListHeight = 668;
  static constexpr int kMorePageSize = 30;
  static constexpr long kInformAlertTag = 1314;
  static constexpr double kTipDuration = 1.5;
  static constexpr const char* kFavoriteChangedNotification = "kNotificationFavoriteMessageDidChange";
  static constexpr const char* kMessageDeletedNotification = "kNotificationMessageDidDelete";
  // A load-more that leaves this many entries or fewer asks for more at once.
  static constexpr std::size_t kFewEntries = 9;

  // The right panel's message pages come from here (the app shell's page
  // factory); the comment rows open their editors through the editor.
  static void registerWithPageFactory();

  static std::shared_ptr<NRMsgDetailView> msgViewWithMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record,
                                                               const pf::gfx::Rect& frame = {});
  static std::shared_ptr<NRMsgDetailView> msgViewWithMsgId(std::int64_t msgId, const pf::gfx::Rect& frame = {});

  explicit NRMsgDetailView(const pf::gfx::Rect& frame);  // use the class operations
  ~NRMsgDetailView() override;

  const std::shared_ptr<NRDataMsgRecord>& msgRecord() const { return msgRecord_; }
  std::int64_t msgId() const { return msgId_; }
  bool isKept() const { return isKept_; }
  void setIsKept(bool kept) { isKept_ = kept; }
  bool invokedByMicrogroup() const { return invokedByMicrogroup_; }
  void setInvokedByMicrogroup(bool v) { invokedByMicrogroup_ = v; }
  bool isFromAtMe() const { return isFromAtMe_; }
  void setIsFromAtMe(bool v) { isFromAtMe_ = v; }
  const std::shared_ptr<NRBasePageView>& pageView() const { return nrTabelView_; }
  const std::shared_ptr<NRDetailPageAdapter>& detailAdapter() const { return detailAdapter_; }
  const std::shared_ptr<pf::ui::View>& tableViewHeadView() const { return tableViewHeadView_; }
  const std::shared_ptr<NRCombineButton>& keepButton() const { return keepButton_; }
  // A type-1 micro-group message (wqId above 0, wqType 1).
  bool isTypeOneMicroGroupMessage() const;

  // ---- Page hooks ----
  void viewShouldLoad() override;
  void viewShouldUnLoad() override;
  void layoutToInterfaceOrientation(int orientation) override;
  void layoutFromInterfaceOrientation(int fromOrientation) override;

  void setUpTableViewHeadView();
  void buildViews();
  void requestFaceIcon();
  void faceIconLoadFinish(const pf::core::Notification& n);
  // kNotificationForAccountFaceSaved: the record takes the new face; the
  // header fetches it when the message is that account's.
  void accountFaceSaved(const pf::core::Notification& n);
  void OnRelayout();
  void onHeadIconClick();
  void onCloseButtonCallBack();
  void clearDelegate();

  // Head-strip buttons.
  virtual void onReplyButtonCallBack();
  virtual void onCommentButtonCallBack();
  virtual void onKeepButtonCallBack();
  virtual void onMoreButtonCallBack();

  // ---- Comment list ----
  void messageDetailManagerDidRefreshReplyList(bool hasMore) override;
  void messageDetailManagerDidLoadReplyList(bool hasMore) override;
  void messageDetailManagerDidFailedRefreshReplyList(std::int32_t code) override;
  void messageDetailManagerDidFailedLoadReplyList(std::int32_t code) override;
  // ---- The record by id ----
  void messageDetailManagerDidGetMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record) override;
  void messageDetailManagerFailedToGetMsgRecord(std::int32_t code) override;
  // A page opened by id whose message could not be had (the service away):
  // the body offers a reload, and a tap on it or a turn asks again.
  void reloadMissingRecord();
  const std::shared_ptr<pf::ui::Button>& recordReloadButton() const { return recordReloadButton_; }

  // ---- Taps of the rows ----
  std::uint64_t answeredOperations() const override;
  void itemSelected(const Record& record) override;
  Record rootMsgRecord() override;
  void userClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;
  void topicClicked(const Record& record, const OptText& topicString) override;
  void urlClicked(const Record& record, const OptText& urlString) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  void audioImageClicked(const Record& record, const OptText& urlString, const OptText& name, const OptText& author,
                         const std::shared_ptr<pf::ui::View>& imageView) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void mapClickedWithLatitude(double latitude, double longitude) override;
  void deleteMsgRecord(const Record& record) override;

  // ---- Actions on the message ----
  // Whether the message is the current account's own (ids compared ignoring case).
  bool isOwnMessage() const;
  // The entries of the "more" sheet for this page, in order (localized).
  std::vector<std::string> moreSheetEntries() const;
  const std::shared_ptr<pf::ui::ActionSheet>& moreActionSheet() const { return moreActionSheet_; }
  bool isShieldRemind() const { return isShieldRemind_; }
  void deleteButtonTouched();
  void dialogButtonTouched();
  void shareViaMailButtonTouched();
  void copyFulltextButtonTouched();
  void shieldAtMsg();
  void informMessage();
  void displayMailComposerSheet();
  void launchMailAppOnDevice();
  std::string createShareText() const;
  // The "mailto:" address of the message (RFC 6068: subject and body each
  // percent-encoded as one value).
  std::string mailURL() const;
  // The report text and type of the message (type 2 with four parts for a repost).
  std::pair<std::string, std::uint8_t> informText() const;
  const std::shared_ptr<pf::ui::AlertView>& informAlert() const { return informAlert_; }

  // The alerts are answered as they are dismissed; their press is the delegate's own.
  using pf::ui::AlertViewDelegate::clickedButtonAtIndex;
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::ActionSheet& sheet, long index) override;
  void didDismissWithButtonIndex(pf::ui::AlertView& alert, long index) override;

  void messageDetailManagerNetWorkError(std::int64_t msgId, std::int32_t errCode) override;
  void messageDetailManagerKeepMsgFail(std::int64_t msgId, std::int32_t ret) override;
  void messageDetailManagerKeepMsgSuccess(std::int64_t msgId) override;
  // The keep button follows what the favourites know of the message (a
  // page of them that holds it, a keep or un-keep taken anywhere in this
  // run) over the opener's word, wherever the page was opened from; when
  // they know nothing yet, their first page is asked for and the button
  // follows it when it comes.
  void takeKnownKeptState();
  void collectManagerDidLoadHomePageData(bool hasMore) override;
  void collectManagerDidLoadNextPageData(bool hasMore) override;
  void messageDetailManagerDeleteFail(std::int64_t msgId, std::int32_t ret) override;
  void messageDetailManagerDeleteSuccess(std::int64_t msgId) override;
  void shieldRemindManagerDidShieldSuccess() override;
  void shieldRemindManagerDidShieldFailed(std::int32_t ret) override;
  void informManagerDidInformSuccess() override;
  void informManagerDidInformFailed(std::int32_t ret) override;

 protected:
  void initWithMsgRecord(const std::shared_ptr<NRDataMsgRecord>& record);
  void initWithMsgId(std::int64_t msgId);
  void observeRelayout();
  void fillHeadLabels();
  void showKept(bool kept);
  // A comment page refused as the message no longer exists (6, 11): the
  // tip and the failure row say so.
  void tellIfMessageGone(std::int32_t code);
  void updateImageIcon(const std::shared_ptr<const pf::gfx::Image>& image);
  void pushGuestProfile(const OptText& accountId, const OptText& nickName);
  // A head-strip button with its title under the icon.
  std::shared_ptr<NRCombineButton> functionButtonWithTitle(const std::string& title, const std::string& image,
                                                           const std::string& highlightImage, pf::gfx::Point position,
                                                           void (NRMsgDetailView::*action)());
  std::shared_ptr<NRCombineButton> functionButtonWithoutTitle(const std::string& image,
                                                              const std::string& highlightImage,
                                                              pf::gfx::Point position,
                                                              void (NRMsgDetailView::*action)());

  std::shared_ptr<NRDataMsgRecord> msgRecord_;
  std::int64_t msgId_ = 0;
  std::shared_ptr<NRBasePageView> nrTabelView_;
  std::shared_ptr<NRDetailPageAdapter> detailAdapter_;
  std::shared_ptr<pf::ui::View> tableViewHeadView_;
  std::shared_ptr<pf::ui::ActionSheet> moreActionSheet_;
  bool isKept_ = false;
  std::shared_ptr<NRCombineButton> keepButton_;
  std::shared_ptr<NRHandlerBase> keepRequestContext_;
  std::shared_ptr<NRHandlerBase> deleteRequestContext_;
  std::optional<std::string> faceIconRequest_;
  bool invokedByMicrogroup_ = false;
  bool isFromAtMe_ = false;
  bool isShieldRemind_ = false;
  bool observingRecordList_ = false;
  std::shared_ptr<pf::ui::AlertView> informAlert_;
  std::shared_ptr<pf::ui::Button> recordReloadButton_;
};
