/*
 * Three overloaded factories build one container class for different lists; argument count and the
 * place of the delegate tell them apart. Each supplies only the key parts its kind of list needs,
 * and those parts are kept in the fields at the end of the class. Engine reports, row taps and
 * hosting-page hooks then arrive through three separate base classes and work on the same page,
 * adapter and key. The two message type numbers given below, 0 and 11, separate filtered home
 * lists from group lists.
 */
#pragma once
// The container of one message list of the home and @-me pages: it owns the
// list page and its adapter, keeps the list key, is the list engine's
// delegate for that key (through the logic facade), turns the engine's
// reports into page updates, tips and unread resets, and turns taps on
// messages into tap payloads for its container delegate (the hosting page
// controller). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_shell/NRContainerView.h"
#include "foundation/MsgTypeParam.h"
#include "logic/NRMessageEngineDelegate.h"
#include "richtext/NRMsgItemViewProtocol.h"

// Forward declarations are enough because these types appear here only behind shared_ptr; code
// that calls into them needs their own headers.
class NRBasePageView;
class NRBasePageViewAdapter;
class NRClickItem;

class NRTimelineView : public NRContainerView, public NRMessageEngineDelegate, public NRMsgItemViewProtocol {
 public:
  static constexpr const char* kBannerReadyNotification = "NotificationOfBannerReady";
  // Notification names match by text. NRTopicView listens for deletions under a different string,
  // so a post under one name does not reach observers of the other.
  static constexpr const char* kMsgDeleteNotification = "kMsgDeleteCommonNotification";
  static constexpr int kTipType = 8;

  // Home filters (message type 0, a content and sub type, no group).
  static std::shared_ptr<NRTimelineView> initWithFrame(const pf::gfx::Rect& frame, int pageType,
                                                       const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                       std::uint8_t msgType, std::uint8_t contentType,
                                                       std::uint8_t subType);
  // Home groups (message type 11).
  static std::shared_ptr<NRTimelineView> initWithFrame(const pf::gfx::Rect& frame, int pageType,
                                                       const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                       std::int64_t groupID);
  // @-me tabs.
  static std::shared_ptr<NRTimelineView> initWithFrame(const pf::gfx::Rect& frame, int pageType,
                                                       std::uint8_t subType,
                                                       const std::shared_ptr<NRContainerViewDelegate>& delegate,
                                                       std::uint8_t msgType);
  // Takes no message type, content type, sub type or group, so an object built directly starts
  // with those fields at 0; the factories are what supply them.
  NRTimelineView(const pf::gfx::Rect& frame, int pageType, const std::shared_ptr<NRContainerViewDelegate>& delegate);
  ~NRTimelineView() override;

  const std::shared_ptr<NRBasePageView>& pageView() const { return pageView_; }
  const std::shared_ptr<NRBasePageViewAdapter>& pageAdapter() const { return pageAdapter_; }
  const MsgTypeParam& msgTypeParam() const { return msgTypeParam_; }
  // An absent value is distinct from an empty string, so test the optional before reading it.
  const std::optional<std::string>& hostId() const { return hostId_; }
  std::int64_t groupID() const { return groupID_; }

  void setEngineDelegate();
  void clearEngineDelegate();
  // Changes the page type, message type and sub type; the content type and group are not among its
  // arguments.
  void changeAdapterWithPageType(int pageType, std::uint8_t msgType, std::uint8_t subType);
  void reloadGroupPage();

  // ---- Container hooks ----
  void startRefresh() override;
  void setisNeedsRefreshHint(bool need);
  void setHeadViewHeight(int height) override;
  void willRotateToInterfaceOrientation(int orientation) override;
  void setCaptureScrollFlag(bool flag) override;
  void viewWillLoad() override;
  void layoutSubviews() override;

  // ---- Engine delegate ----
  void systemError(std::int32_t errCode) override;
  // Success and failure both arrive here, so errCode decides how retCount and hasMore are to be
  // read. getMoreDataFinish has the same signature, so swapping the two would still compile.
  void refreshDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                         const pf::core::ObjectRef& context) override;
  void getMoreDataFinish(bool hasMore, std::int32_t errCode, std::int32_t retCount,
                         const pf::core::ObjectRef& context) override;
  void dataSourceNeedReload(std::int32_t offset) override;
  // Announces that this class implements dataSourceNeedReload; the two must change together.
  bool respondsToDataSourceNeedReload() const override { return true; }

  // ---- Taps ----
  std::uint64_t answeredOperations() const override;
  void itemSelected(const Record& record) override;
  // The qualified call is needed: a plain itemCanSelect() would find this override and recurse
  // without end.
  bool itemCanSelect() override { return NRContainerView::itemCanSelect(); }
  void CloseRight() override;
  void refItemSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void refItemDeSelected(const Record& record, const std::shared_ptr<pf::ui::TableViewCell>& cell) override;
  void PushbunnerClicked() override;
  void PushbunnerRemoved() override;
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage) override;
  // Differs from the overload above only by the extra rectangle. Both are declared here because
  // overriding just one would hide the other from callers holding an NRTimelineView.
  void imageClicked(const Record& record, const OptText& imageUrl,
                    const std::shared_ptr<const pf::gfx::Image>& defaultImage, const pf::gfx::Rect& rectInWindow) override;
  void audioImageClicked(const Record& record, const OptText& urlString, const OptText& name, const OptText& author,
                         const std::shared_ptr<pf::ui::View>& imageView) override;
  void videoImageClicked(const Record& record, const OptText& urlString) override;
  void shareAlbumClicked(const std::shared_ptr<NRDataAccount>& account, const OptText& accountId) override;
  void nickClicked(const Record& record, const OptText& pelToId, const OptText& nickName) override;

 private:
  bool isPlainHomeList() const;
  // Accepts every key part any factory can take, so a factory must fill in those it lacks: a
  // filter list passes type 0 with no group, a group list type 11 with its groupID.
  void initBase(int pageType, std::uint8_t msgType, std::uint8_t contentType, std::uint8_t subType,
                std::int64_t groupID);
  void makeAdapter();
  void observe();
  void stopObserving();
  void send(const std::shared_ptr<NRClickItem>& item);
  // Returns a shared_ptr, so whoever stores the result keeps the object alive.
  std::shared_ptr<NRMessageEngineDelegate> engineDelegate();

  std::shared_ptr<NRBasePageView> pageView_;
  std::shared_ptr<NRBasePageViewAdapter> pageAdapter_;
  std::optional<std::string> hostId_;
  std::int64_t groupID_ = 0;
  int pagetype_ = 0;
  // Eight bits wide: a larger int wraps modulo 256, so 267 would be stored as 11, the type of
  // group lists.
  std::uint8_t msgType_ = 0;
  std::uint8_t msgContentType_ = 0;
  std::uint8_t msgSubType_ = 0;
  MsgTypeParam msgTypeParam_;
};
