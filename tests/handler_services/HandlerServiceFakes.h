/*
 * Stands in for the page caches and the group store that handlers write to. Each cache call is
 * turned into a CacheCall and appended to one list under a mutex, so a handler thread can record
 * while a test thread reads. Tests set the public answer fields first, run a request, then compare
 * the recorded calls with what they expected. Nothing is really cached: the values handed back
 * come from those fields, whatever the arguments were. The group fake works the same way, but
 * keeps plain lists of ids and counts instead of call records.
 */
#pragma once
// Recording stand-ins for the services the specialised handlers call.

#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "foundation/MessageRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "protocol/NRHandlerServices.h"

namespace handler_test {

// One call of the fake caches, with the arguments that the tests check.
struct CacheCall {
  // Each fake fills in just the fields its call carries. The numeric fields it leaves alone stay
  // 0, so a 0 in a test can mean either "passed as 0" or "not part of this call"; op tells which
  // applies.
  explicit CacheCall(std::string name) : op(std::move(name)) {}
  std::string op;
  MsgTypeParam page;
  std::string sessionId;
  std::int32_t pageSize = 0;
  std::int64_t refMsgId = 0;
  std::int64_t refEndMsgId = 0;
  // Set by the timeline saves, while the private message saves set hasGapEnd instead, because the
  // two groups of calls pass the flag as different types.
  bool isHasGap = false;
  std::uint8_t hasGapEnd = 0;
  std::int64_t msgId = 0;
  std::int32_t msgType = 0;
  std::int32_t forwardTimes = 0;
  std::vector<std::int64_t> msgIds;  // of the messages handed over
};

// The answer of a next-page question.
struct NextPage {
  // Becomes the return value of the next-page calls. The counts and ids below are handed out even
  // when this is false.
  bool served = true;
  std::int32_t count = 0;
  std::int64_t beginId = 0;
  std::int32_t beginTime = 0;
  std::int64_t endId = 0;
  std::int32_t endTime = 0;
};

// The public fields are read without the lock, so a test has to set them before a handler can call
// in. The recorded calls are guarded and may be read while a handler is still running.
class FakeCaches : public NRHandlerCacheServices {
 public:
  NextPage nextPage;
  // Reported through retCnt by the timeline refresh and by the four private message saves. The
  // timeline get-more call has no such out parameter and ignores it.
  std::int32_t newMsgCount = 0;
  std::int32_t sessionShown = 0;
  std::int32_t sessionTotal = 0;

  // Returns a copy made under the lock, so the caller can walk it while further calls are being
  // recorded.
  std::vector<CacheCall> calls() const {
    std::lock_guard<std::mutex> g(mutex_);
    return calls_;
  }
  // Filters a snapshot from calls() and keeps the order of recording. It must not take the mutex
  // itself: calls() locks it, and std::mutex cannot be locked twice by one thread.
  std::vector<CacheCall> callsOf(const std::string& op) const {
    std::vector<CacheCall> out;
    for (const auto& c : calls())
      if (c.op == op) out.push_back(c);
    return out;
  }

  // The page and the reference id are recorded but do not select the answer; each next-page
  // question gets the same nextPage.
  bool getNextPageMsgFromCache(const MsgTypeParam& page, std::int32_t pageSize, std::int64_t refMsgId,
                               std::int32_t* cnt, bool* gap, std::int64_t* beginId, std::int32_t* beginTime,
                               std::int64_t* endId, std::int32_t* endTime) override {
    CacheCall c{"nextPage"};
    c.page = page;
    c.pageSize = pageSize;
    c.refMsgId = refMsgId;
    add(c);
    return answer(cnt, gap, beginId, beginTime, endId, endTime);
  }
  // The second message list and the accounts are not recorded. The end id lands in refEndMsgId,
  // the same field that the get-more calls use for their lower bound.
  void saveRawMsgDataToCacheForRefresh(const MsgTypeParam& page, const NRHandlerMessageList& msgs,
                                       const NRHandlerMessageList&, const NRHandlerAccountList&, bool isHasGap,
                                       std::int32_t pageSize, std::int32_t* retCnt, std::int64_t endId) override {
    CacheCall c{"refresh"};
    c.page = page;
    c.isHasGap = isHasGap;
    c.pageSize = pageSize;
    c.refEndMsgId = endId;
    c.msgIds = idsOf(msgs);
    add(c);
    if (retCnt) *retCnt = newMsgCount;
  }
  void saveRawMsgDataToCacheForGetMore(const MsgTypeParam& page, const NRHandlerMessageList& msgs,
                                       const NRHandlerMessageList&, const NRHandlerAccountList&,
                                       std::int64_t refMsgId, std::int64_t refEndMsgId, bool isHasGap,
                                       std::int32_t pageSize) override {
    CacheCall c{"getMore"};
    c.page = page;
    c.refMsgId = refMsgId;
    c.refEndMsgId = refEndMsgId;
    c.isHasGap = isHasGap;
    c.pageSize = pageSize;
    c.msgIds = idsOf(msgs);
    add(c);
  }
  void deleteMsg(std::int64_t msgId) override {
    CacheCall c{"deleteMsg"};
    c.msgId = msgId;
    add(c);
  }
  // Reports success for any id, and leaves the text argument out of the record.
  bool updateForwardTimes(std::int64_t msgId, std::int32_t msgType, std::int32_t forwardTimes,
                          const NROptString&) override {
    CacheCall c{"updateForwardTimes"};
    c.msgId = msgId;
    c.msgType = msgType;
    c.forwardTimes = forwardTimes;
    add(c);
    return true;
  }
  bool getNextPageMsgFromCacheForMainPage(std::int32_t pageSize, std::int64_t refMsgId, std::int32_t* cnt, bool* gap,
                                          std::int64_t* beginId, std::int32_t* beginTime, std::int64_t* endId,
                                          std::int32_t* endTime) override {
    CacheCall c{"pmNextMain"};
    c.pageSize = pageSize;
    c.refMsgId = refMsgId;
    add(c);
    return answer(cnt, gap, beginId, beginTime, endId, endTime);
  }
  bool getNextPageMsgFromCacheForSessionPage(std::int32_t pageSize, std::int64_t refMsgId,
                                             const std::string& sessionId, std::int32_t* cnt, bool* gap,
                                             std::int64_t* beginId, std::int32_t* beginTime, std::int64_t* endId,
                                             std::int32_t* endTime) override {
    CacheCall c{"pmNextSession"};
    c.pageSize = pageSize;
    c.refMsgId = refMsgId;
    c.sessionId = sessionId;
    add(c);
    return answer(cnt, gap, beginId, beginTime, endId, endTime);
  }
  // The main page has no session and a refresh has no reference ids, so these go to pmSave as an
  // empty string and zeros.
  void saveDataToCacheWhenRefreshForMainPage(const NRHandlerPrivateMessageList& msgs, const NRHandlerPrivateUserList&,
                                             const NRHandlerAccountList&, std::uint8_t hasGapEnd,
                                             std::int32_t pageSize, std::int32_t* retCnt) override {
    pmSave("pmRefreshMain", msgs, hasGapEnd, pageSize, 0, 0, "", retCnt);
  }
  void saveDataToCacheWhenRefreshForSessionPage(const NRHandlerPrivateMessageList& msgs,
                                                const NRHandlerPrivateUserList&, const NRHandlerAccountList&,
                                                std::uint8_t hasGapEnd, std::int32_t pageSize,
                                                const std::string& sessionId, std::int32_t* retCnt) override {
    pmSave("pmRefreshSession", msgs, hasGapEnd, pageSize, 0, 0, sessionId, retCnt);
  }
  void saveDataToCacheWhenGetMoreForMainPage(const NRHandlerPrivateMessageList& msgs, const NRHandlerPrivateUserList&,
                                             const NRHandlerAccountList&, std::uint8_t hasGapEnd,
                                             std::int32_t pageSize, std::int64_t refMsgId, std::int64_t refEndMsgId,
                                             std::int32_t* retCnt) override {
    pmSave("pmGetMoreMain", msgs, hasGapEnd, pageSize, refMsgId, refEndMsgId, "", retCnt);
  }
  void saveDataToCacheWhenGetMoreForSessionPage(const NRHandlerPrivateMessageList& msgs,
                                                const NRHandlerPrivateUserList&, const NRHandlerAccountList&,
                                                std::uint8_t hasGapEnd, std::int32_t pageSize, std::int64_t refMsgId,
                                                std::int64_t refEndMsgId, const std::string& sessionId,
                                                std::int32_t* retCnt) override {
    pmSave("pmGetMoreSession", msgs, hasGapEnd, pageSize, refMsgId, refEndMsgId, sessionId, retCnt);
  }
  // Both counts ignore the session id, so a test that uses several sessions sees the same numbers
  // for each of them.
  std::int32_t totalMsgRecordCntForSessionPage(const std::string&) override { return sessionTotal; }
  std::int32_t numbersOfMsgRecordOfDataSourceForSessionPage(const std::string&) override { return sessionShown; }

 private:
  // A null list and an empty list both give no ids, so the record does not tell them apart. The
  // elements themselves must not be null.
  static std::vector<std::int64_t> idsOf(const NRHandlerMessageList& msgs) {
    std::vector<std::int64_t> ids;
    if (msgs)
      for (const auto& m : *msgs) ids.push_back(m->messageId());
    return ids;
  }
  // Writes through all six pointers without a check, so callers must pass real ones, unlike retCnt
  // in the save calls, which may be null. The gap flag is fixed at false.
  bool answer(std::int32_t* cnt, bool* gap, std::int64_t* beginId, std::int32_t* beginTime, std::int64_t* endId,
              std::int32_t* endTime) const {
    *cnt = nextPage.count;
    *gap = false;
    *beginId = nextPage.beginId;
    *beginTime = nextPage.beginTime;
    *endId = nextPage.endId;
    *endTime = nextPage.endTime;
    return nextPage.served;
  }
  // Common path of the four private message saves; op is what tells them apart in the record.
  void pmSave(const char* op, const NRHandlerPrivateMessageList& msgs, std::uint8_t hasGapEnd, std::int32_t pageSize,
              std::int64_t refMsgId, std::int64_t refEndMsgId, const std::string& sessionId, std::int32_t* retCnt) {
    CacheCall c{op};
    c.hasGapEnd = hasGapEnd;
    c.pageSize = pageSize;
    c.refMsgId = refMsgId;
    c.refEndMsgId = refEndMsgId;
    c.sessionId = sessionId;
    // A private message without an inner message is recorded as 0 rather than skipped, so
    // positions still match the list: ids 5, none, 7 give 5, 0, 7.
    if (msgs)
      for (const auto& m : *msgs) c.msgIds.push_back(m->message() ? m->message()->messageId() : 0);
    add(c);
    if (retCnt) *retCnt = newMsgCount;
  }
  // Takes the record by value and moves it in, so the lock is held just for the append.
  void add(CacheCall c) {
    std::lock_guard<std::mutex> g(mutex_);
    calls_.push_back(std::move(c));
  }

  // Mutable because the const readers have to lock it too.
  mutable std::mutex mutex_;
  std::vector<CacheCall> calls_;
};

// Deletions and forward counts go to separate lists, so the order within each list is kept but not
// the order between the two.
class FakeGroups : public NRGroupMsgServices {
 public:
  void deleteMsg(std::int64_t msgId) override {
    std::lock_guard<std::mutex> g(mutex_);
    deleted_.push_back(msgId);
  }
  void updateForwardTimes(std::int64_t msgId, std::int32_t forwardTimes) override {
    std::lock_guard<std::mutex> g(mutex_);
    forwardTimes_.emplace_back(msgId, forwardTimes);
  }
  std::vector<std::pair<std::int64_t, std::int32_t>> forwardTimes() const {
    std::lock_guard<std::mutex> g(mutex_);
    return forwardTimes_;
  }
  std::vector<std::int64_t> deleted() const {
    std::lock_guard<std::mutex> g(mutex_);
    return deleted_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::int64_t> deleted_;
  std::vector<std::pair<std::int64_t, std::int32_t>> forwardTimes_;
};

}  // namespace handler_test
