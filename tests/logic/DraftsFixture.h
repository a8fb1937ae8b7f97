#pragma once
// The draft manager's tests share this fixture: the account's store and
// draft folders emptied, the loopback command, upload and video servers,
// and the status messages the manager shows.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include "TimelineTestSupport.h"
#include "pf/core/RunLoop.h"
#include "http_server.h"
#include "no_room.h"
#include "foundation/DraftRecord.h"
#include "foundation/MessageAttachments.h"
#include "foundation/NSPathEx.h"
#include "storage/Database.h"
#include "storage/NRPersistentStore.h"
#include "storage/StoreResult.h"
#include "logic/NRDraftManager.h"
#include "logic/NRLoginManager.h"
#include "logic/NRRichMediaUploadManager.h"
#include "logic/NRTimeLineMessageEngine.h"
#include "logic/NRVideoUploadManager.h"
#include "microgroups/NRGetWQMsgListHandler.h"
#include "pf/core/AtomicFile.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/Reachability.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "protocol/NRErrorCenter.h"

namespace timeline_test {
// Named, not anonymous: the test files that include this share one fixture
// class (the test framework tells a suite's fixture by its type).
namespace drafts_fixture {

const MsgTypeParam kHome{0, 0, 0, 0};

// Routes commands to `commandPort`, picture uploads to `uploadPort` and both
// video service steps to `videoPort`.
inline pf::core::Bytes routes(std::uint16_t commandPort, std::uint16_t uploadPort, std::uint16_t videoPort) {
  auto hi = [](std::uint16_t p) { return static_cast<std::uint8_t>(p >> 8); };
  auto lo = [](std::uint16_t p) { return static_cast<std::uint8_t>(p & 0xff); };
  return {4, 0, 1, 1, 127, 0, 0, 1, 0, 0, hi(commandPort), lo(commandPort),
          0, 4, 1, 127, 0, 0, 1, 0, 0, hi(uploadPort),  lo(uploadPort),
          0, 16, 1, 127, 0, 0, 1, 0, 0, hi(videoPort),  lo(videoPort),
          0, 32, 1, 127, 0, 0, 1, 0, 0, hi(videoPort),  lo(videoPort)};
}

// The service's answer to a post: the new message, by the signed-in account.
inline AnswerPacket postAnswer(std::int64_t newId) {
  AnswerPacket answer;
  answer.body().set("msgId", newId);
  handler_test::putList(answer, "msgList",
                        std::vector{handler_test::wireMsg(newId, "alice", "text " + std::to_string(newId),
                                                          1'700'000'000 + static_cast<std::int32_t>(newId))});
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("alice", "Alice")});
  return answer;
}

inline AnswerPacket picAnswer(const std::string& url) {
  AnswerPacket answer;
  answer.body().set("picURL", url);
  return answer;
}

struct Status {
  std::string text;
  std::optional<std::int64_t> kind;
};

class DraftsTest : public LogicCacheTest {
 protected:
  void SetUp() override {
    LogicCacheTest::SetUp();
    config_->setIpList(routes(server_.port(), uploads_.port(), video_.port()));
    NRConfig::setUin(std::string("4000000001"), "alice");
    NRRichMediaUploadManager::setSharedManager(std::make_shared<NRRichMediaUploadManager>());
    recorder_ = std::make_shared<EngineRecorder>();
    service()->setEngineDelegateV2(recorder_, kHome, std::nullopt);
    auto& center = pf::core::NotificationCenter::defaultCenter();
    center.addObserver(this, kNotificationOfStatusBarMsg, [this](const pf::core::Notification& n) {
      Status s;
      if (const auto* t = n.object.string()) s.text = *t;
      if (!n.userInfo.isNull()) s.kind = n.userInfo.toInt64();
      statuses_.push_back(s);
    });
    center.addObserver(this, kNotificationForAddForgedWQMsg,
                       [this](const pf::core::Notification&) { ++forgedWQ_; });
    NRDraftManager::setSharedManager(nullptr);
    // The account's store outlives a test: start without drafts.
    if (auto stored = caches_->loadAllDrafts())
      for (const auto& d : *stored) caches_->deleteDraftWithIndex(d->idx());
    for (const auto& folder : {NSPathEx::draftImagePath(), NSPathEx::draftVideoPath()}) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);
    }
  }
  void TearDown() override {
    uploads_.release();
    video_.release();
    pf::core::NotificationCenter::defaultCenter().removeObserver(this);
    NRDraftManager::setSharedManager(nullptr);
    NRRichMediaUploadManager::setSharedManager(nullptr);
    LogicCacheTest::TearDown();
  }

  static std::shared_ptr<NRDraftManager> drafts() { return NRDraftManager::shareDraftManager(); }

  static std::shared_ptr<NRDraftType> draft(const std::string& text, double savedAt = 1'700'000'000) {
    auto d = std::make_shared<NRDraftType>();
    d->setIdx(NRConfig::sharedInstance()->serialNumber());
    d->setContent(text);
    d->setIsTriggerSend(1);
    d->setSaveDateDouble(savedAt);
    return d;
  }

  // The idx of the drafts in the store, in the order a fresh manager lists them.
  static std::vector<std::uint32_t> storedIdx() {
    std::vector<std::uint32_t> out;
    for (const auto& d : NRDraftManager::create()->allDrafts()) out.push_back(d->idx());
    return out;
  }
  // The picture files of a draft in the draft picture folder.
  static std::vector<std::string> pictureFilesOf(std::uint32_t idx) {
    const std::string prefix = std::to_string(static_cast<std::int32_t>(idx));
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(NSPathEx::draftImagePath(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name == prefix + ".png" || name.rfind(prefix + "-", 0) == 0) out.push_back(entry.path().string());
    }
    return out;
  }
  static std::vector<std::uint32_t> listedIdx() {
    std::vector<std::uint32_t> out;
    for (const auto& d : drafts()->allDrafts()) out.push_back(d->idx());
    return out;
  }

  // Sends a kept draft whose post the server takes and never answers, then
  // ends the manager as a kill -9 would leave it: no answer is ever read.
  // The draft sent; null when the post did not reach the server.
  // `postType` and `relMessageId` make it a comment, a repost or a talk.
  NRDraftRef sendAndEndUnanswered(const std::string& text, std::int64_t wqId = 0, std::uint8_t postType = 0,
                                  std::int64_t relMessageId = 0) {
    const std::size_t before = server_.commandCount();
    server_.enqueue(CommandReply::stalled());
    auto d = draft(text);
    d->setWqId(wqId);
    d->setWqType(wqId != 0 ? 1 : 0);
    d->setPostType(postType);
    d->setRelMessageId(relMessageId);
    if (!drafts()->draftmanagerSaveDraft(d, true) || !server_.waitForCommands(before + 1)) return nullptr;
    NRDraftManager::setSharedManager(nullptr);
    server_.release();
    return d;
  }

  std::vector<CommandRecord> posts() const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == "postMsg") out.push_back(c);
    return out;
  }

  // Turns the main loop until the last status message is a result (it has a kind).
  bool waitForResult(std::size_t results) {
    auto count = [this] {
      std::size_t n = 0;
      for (const auto& s : statuses_) n += s.kind ? 1 : 0;
      return n;
    };
    const bool got = protocol_test::pumpMainUntil([&] { return count() >= results; });
    protocol_test::pumpMainUntil([] { return false; }, std::chrono::milliseconds(100));
    return got && count() == results;
  }
  std::optional<std::int64_t> lastKind() const { return statuses_.empty() ? std::nullopt : statuses_.back().kind; }

  nrtest::CommandServer uploads_;
  nrtest::HttpServer video_;
  std::shared_ptr<EngineRecorder> recorder_;
  std::vector<Status> statuses_;
  int forgedWQ_ = 0;
};

// The account's messages as a list answer: each text by alice, sent `age`
// seconds before now, in micro-group `wqId`.
inline AnswerPacket ownMessagesAnswer(const std::vector<std::string>& texts, double age = 0, std::int64_t wqId = 0) {
  AnswerPacket answer;
  answer.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", std::int8_t{0});
  const auto now = static_cast<std::int32_t>(pf::core::Clock::current()->now().secondsSince1970 - age);
  std::vector<brisel::Msg> msgs;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    msgs.push_back(handler_test::wireMsg(7000 + static_cast<std::int64_t>(i), "alice", texts[i], now));
    msgs.back().wqId = wqId;
  }
  if (!msgs.empty()) handler_test::putList(answer, "msgList", msgs);
  handler_test::putList(answer, "refAccountList", std::vector{handler_test::wireAccount("alice", "Alice")});
  return answer;
}

}  // namespace drafts_fixture
using namespace drafts_fixture;
}  // namespace timeline_test
