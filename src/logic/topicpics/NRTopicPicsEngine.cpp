/*
 * Serves the paged list of topics for one account, whose id arrives as the flag's string. The
 * paged base class sends what makeRequest builds and hands each usable answer to takePage, which
 * adds the topics not yet held and decides whether more can follow. Because a server total may
 * never be reached, empty answers are counted in retryCount_ to end the paging.
 */
#include "logic/NRTopicPicsEngine.h"

#include <algorithm>

#include "foundation/GroupRecords.h"
#include "logic/NRTopicPicsManagerProtocol.h"
#include "protocol/ProtocolRecords.h"

namespace {

// Answers in a row without a topic after which the list counts as complete.
constexpr std::int32_t kMaxEmptyAnswers = 2;

template <class F>
void eachDelegate(const std::vector<pf::core::ObjectRef>& delegates, F f) {
  for (const auto& d : delegates)
    if (auto delegate = std::dynamic_pointer_cast<NRTopicPicsManagerDelegate>(d)) f(*delegate);
}

}  // namespace

NRTopicPicsEngine::NRTopicPicsEngine(const pf::core::Value& flag)
    : NRTopicPicPagedEngine(flag, kNotificationOfGetTopicPics) {
  // A flag without a string leaves accountId_ at its initial value.
  if (const auto* text = flag.string()) accountId_ = *text;
}

NRTopicPicsEngine::~NRTopicPicsEngine() = default;

std::shared_ptr<NRBaseRequest> NRTopicPicsEngine::makeRequest(std::int32_t page) {
  auto request = std::make_shared<NRGetTopicPicsRequest>();
  request->setHostId(accountId_);
  request->setPSize(kPageSize);
  request->setPNo(page);
  return request;
}

void NRTopicPicsEngine::takePage(const NRBaseResponse& response, bool) {
  const auto* page = dynamic_cast<const NRGetTopicPicsResponse*>(&response);
  if (!page) return;
  auto& list = mutableCacheArray();
  for (const auto& topic : page->topicList()) {
    if (!topic) continue;
    // Pages can overlap when the server's list shifts between two requests, so a topic already
    // held is not added twice.
    const bool known = std::any_of(list.begin(), list.end(), [&](const pf::core::ObjectRef& item) {
      auto held = std::dynamic_pointer_cast<NRDataSmpTopic>(item);
      return held && held->topicId() == topic->topicId();
    });
    if (!known) list.push_back(topic);
  }
  if (static_cast<std::int64_t>(list.size()) < page->totolNum()) {
    // With the list short of the total, two empty answers in a row take retryCount_ from 0 to 2
    // and still report more; the next short answer ends the list. An answer holding only known
    // topics is not empty and sets the count back to 0.
    if (retryCount_ == kMaxEmptyAnswers) {
      setHasMore(false);
    } else {
      retryCount_ = page->topicList().empty() ? retryCount_ + 1 : 0;
      setHasMore(true);
    }
  } else {
    setHasMore(false);
  }
}

void NRTopicPicsEngine::tellFailure(std::int32_t code, bool isRefresh) {
  eachDelegate(delegates(), [&](auto& d) { d.topicPicsManagerDidFailedLoadListWithErrCode(code, isRefresh); });
}

void NRTopicPicsEngine::tellSuccess(bool isRefresh) {
  eachDelegate(delegates(), [&](auto& d) {
    if (isRefresh)
      d.topicPicsManagerDidRefreshMsgListWithContext();
    else
      d.topicPicsManagerDidLoadMsgListWithContext();
  });
}
