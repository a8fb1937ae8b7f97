#pragma once
// NRChannelMsgListHolder: one channel message list ("getChannelMsgList", 30
// messages a page, each later page anchored on the last message of the page
// before). The hall's channel tab (content type 0) has one holder for every
// channel it opens, so its reports carry the channel of the answered
// request; the picture-blog waterfall (content type 4) has one holder per
// channel, each with its own reply notification name.
//
// The page cursor and the anchor move on only when a page arrived: a failed
// next page is asked again from the same place. Only the answer of the
// request in flight counts, and every request ends in one report unless the
// caller cancelled it (a cancel-all is reported as a failed load). Delegates
// are held weakly. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/NRChannelMsgListManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationOfGetChannelMsgList = "NotificationOfGetChannelMsgList";

class NRChannelMsgListHolder : public pf::core::Object {
 public:
  static constexpr std::int32_t kPageSize = 30;

  // The list of every channel of `contentType` (channelId absent), or of one
  // channel.
  NRChannelMsgListHolder(std::uint8_t contentType, std::optional<std::int32_t> channelId);
  ~NRChannelMsgListHolder() override;
  NRChannelMsgListHolder(const NRChannelMsgListHolder&) = delete;
  NRChannelMsgListHolder& operator=(const NRChannelMsgListHolder&) = delete;

  // `channelId` is used only by the holder of every channel.
  void loadFirstPage(std::int32_t channelId);
  void loadNextPage(std::int32_t channelId);
  // Starts a first page when nothing was loaded, then answers the number of
  // messages held (0 while the first page is on its way).
  std::int32_t totalCount(std::int32_t channelId);
  const NRChannelMsgList& msgList() const { return msgList_; }
  bool hasMore() const { return hasMore_; }
  void cleanup();
  void cancelRequest();
  void addDelegate(const NRChannelMsgListDelegateRef& delegate);
  void removeDelegate(const NRChannelMsgListDelegateRef& delegate);

  // State, for tests.
  const std::string& notificationName() const { return notificationName_; }
  std::int32_t pageNavi() const { return pageNavi_; }
  std::int32_t total() const { return total_; }
  bool isLoading() const { return requestContext_ != nullptr; }

 private:
  void sendPage(std::int32_t channelId, std::int32_t page, bool next);
  void channelMsgListNotification(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void forgetRequest();
  void reportFailed(std::int32_t channelId);
  template <class F>
  void report(F call);

  std::uint8_t contentType_;
  std::optional<std::int32_t> channelId_;
  std::string notificationName_;
  NRChannelMsgList msgList_;
  bool hasMore_ = false;
  std::int32_t total_ = -1;
  // The page of the last page that arrived (1 also when none has).
  std::int32_t pageNavi_ = 1;
  std::int32_t refTime_ = 0;
  std::int64_t refMsgId_ = 0;
  // The page and channel the pending request asks for.
  std::int32_t requestedPage_ = 1;
  std::int32_t requestedChannel_ = 0;
  std::shared_ptr<NRHandlerBase> requestContext_;
  std::shared_ptr<NRBaseRequest> request_;
  std::vector<std::weak_ptr<NRChannelMsgListManagerReportDelegate>> delegates_;
};
