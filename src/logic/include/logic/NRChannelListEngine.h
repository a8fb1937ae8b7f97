#pragma once
// NRChannelListEngine: the channel list of one content type ("getChannelList",
// five channels a page). Every page sends the update time and hash code of
// the last list this content type received, so the server can tell what
// changed; the pair is kept per account and per content type. A list that
// took more than one page is written to the store when complete and can be
// read back (loadChannelDataInBackground); an empty stored list clears the
// pair so that the next first page asks for everything.
//
// The page cursor moves on only when a page arrived: a failed next page is
// asked again. Only the answer of the request in flight counts, and every
// request ends in one report unless the caller cancelled it (a cancel-all is
// reported as a failed load). Delegates are held weakly. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRChannelListManagerProtocol.h"
#include "pf/core/Object.h"

namespace pf::core {
struct Notification;
}
class NRHandlerBase;
class NRBaseRequest;

inline constexpr const char* kNotificationOfGetChannelList = "NotificationOfGetChannelList";

class NRChannelListEngine : public pf::core::Object {
 public:
  static constexpr std::int32_t kPageSize = 5;

  explicit NRChannelListEngine(std::uint8_t contentType);
  ~NRChannelListEngine() override;
  NRChannelListEngine(const NRChannelListEngine&) = delete;
  NRChannelListEngine& operator=(const NRChannelListEngine&) = delete;

  void loadChannelDataInBackground();
  void ChannelListManagerLoadFirstPage();
  void channelListManagerLoadNextPage();
  // The held list (empty when none).
  NRChannelList ChannelListManagerGetChannelList() const { return channelList_; }
  // The server's total; 0 while unknown.
  std::int32_t ChannelListManagerGetChannelTotalCount() const { return total_ < 0 ? 0 : total_; }
  bool ChannelListManagerChannelHasMore() const { return hasMore_; }
  void ChannelListManagerCleanup();
  void ChannelListManagerCancelRequest();
  void ChannelListManagerAddDelegate(const NRChannelListDelegateRef& delegate);
  void ChannelListManagerRemoveDelegate(const NRChannelListDelegateRef& delegate);
  // Appends the channels of `list` whose ids the held list lacks (a later
  // repeat in `list` wins); held channels keep their place.
  void ChannelListManagerSetChannelList(const NRChannelList& list);

  // State, for tests.
  std::uint8_t contentType() const { return contentType_; }
  const std::string& notificationName() const { return notificationName_; }
  std::int32_t pageNavi() const { return pageNavi_; }
  bool isLoading() const { return requestContext_ != nullptr; }

 private:
  void sendPage(std::int32_t pageNo, bool needErrorDeal);
  void channelListNotification(const pf::core::Notification& notification);
  void allRequestsCancelled();
  void forgetRequest();
  template <class F>
  void report(F call);

  std::uint8_t contentType_;
  std::string notificationName_;
  NRChannelList channelList_;
  std::int32_t total_ = 0;
  bool hasMore_ = false;
  // The page of the last page that arrived (0: none since creation or cleanup).
  std::int32_t pageNavi_ = 0;
  // The page the pending request asks for.
  std::int32_t requestedPage_ = 0;
  std::shared_ptr<NRHandlerBase> requestContext_;
  std::shared_ptr<NRBaseRequest> request_;
  std::vector<std::weak_ptr<NRChannelListManagerReportDelegate>> delegates_;
};
