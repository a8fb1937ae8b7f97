/*
 * Scripts a pretend server for the album page and gives tests the steps to open the page, wait for
 * it and look at its cards. albumAnswer takes over from the base fixture's flowAnswer and builds
 * replies from the member settings or from the queues in topicScript_ and the inherited script_.
 * Tests fill these before openAlbum, since a request that finds its queue empty gets an empty
 * page. openAlbum then sets album_, which the waiting and lookup helpers read.
 */
#pragma once
// The photo album page's tests: the real root page pushes the page through
// the page factory; the loopback command server answers the owner's record
// ("getAccount"), the user album ("getMsgList", picture list 6/4), the
// owner's topics ("getTopicPics") and each topic's pictures
// ("getTopicPicList"); the loopback picture server draws the photos.

#include <gtest/gtest.h>

#include "PictureFlowPageTestSupport.h"
#include "../logic/LoginTestSupport.h"
#include "pictures_ui/NRPhotoAlbumViewController.h"
#include "pictures_ui/NRPhotoAlbumWaterfallViewCell.h"
#include "wire/AccountStructs.h"
#include "wire/PlaceStructs.h"

namespace picture_flow_test {

class PhotoAlbumFixture : public PictureFlowFixture {
 protected:
  static constexpr const char* kOwner = "bob";

  void SetUp() override {
    PictureFlowFixture::SetUp();
    // Must follow the base SetUp, which installs flowAnswer on the same server; in the other order
    // the album's requests would go to flowAnswer.
    server_.setHandler([this](const CommandRecord& c) { return albumAnswer(c); });
  }
  void TearDown() override {
    // Drops the fixture's own reference first, so that it does not keep the page alive while the
    // base takes down the rest.
    album_.reset();
    PictureFlowFixture::TearDown();
  }

  // Has to equal what keyOf reads from the page's request, or replies queued in script_ under this
  // key stay unread and the album gets an empty page.
  static timeline_ui_test::TimelineUiFixture::ListKey userAlbumKey() { return {6, 4, 0, 0}; }

  CommandReply albumAnswer(const CommandRecord& c) {
    // Held for the whole answer, so ownerAccount and topicPage, called from here, must not lock
    // scriptMutex_ themselves: one thread cannot take a std::mutex twice.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    if (c.functionName == "getAccount") {
      if (failAccount_) return CommandReply::answer(AnswerPacket().ret(5));
      AnswerPacket answer;
      // The reply echoes the asked id, so whichever owner a test opens gets the same profile under
      // its own id.
      const auto asked = c.body ? c.body->string("accountId") : std::nullopt;
      logic_test::putStructure(answer, "account", ownerAccount(asked.value_or(kOwner)));
      return CommandReply::answer(answer);
    }
    if (c.functionName == "getTopicPics") {
      const std::int32_t page = c.body ? c.body->int32("pNo").value_or(1) : 1;
      AnswerPacket answer;
      std::vector<brisel::SmpTopic> list;
      // Pages count from 1. With topicCount_ 35 and topicPageSize_ 30, page 2 starts at 30 and
      // holds topics 1030 to 1034; page 3 starts at 60, so the loop adds nothing and only the
      // total is sent.
      const int from = (page - 1) * topicPageSize_;
      for (int i = from; i < std::min(from + topicPageSize_, topicCount_); ++i) {
        brisel::SmpTopic t{};
        t.topicId = 1000 + i;
        t.text = kTopicNames[i % 6];
        t.totalMessage = 3 + i;
        list.push_back(t);
      }
      if (!list.empty()) handler_test::putList(answer, "topicList", list);
      answer.body().set("totolNum", std::int32_t(topicCount_));
      return CommandReply::answer(answer);
    }
    if (c.functionName == "getTopicPicList") {
      const std::int64_t topic = c.body ? c.body->int64("topicId").value_or(0) : 0;
      // Indexing makes an empty queue for a topic without a script, which falls through to the
      // empty page below. A scripted reply serves one request and is then removed.
      auto& queue = topicScript_[topic];
      if (!queue.empty()) {
        CommandReply reply = queue.front();
        queue.erase(queue.begin());
        return reply;
      }
      return CommandReply::answer(topicPage({}, 0));
    }
    if (c.functionName == "getMsgList") {
      auto& queue = script_[keyOf(c)];
      if (!queue.empty()) {
        CommandReply reply = queue.front();
        queue.erase(queue.begin());
        return reply;
      }
      return CommandReply::answer(pageOf({}, {}, 0));
    }
    return CommandReply::answer(AnswerPacket());
  }

  brisel::Account ownerAccount(const std::string& id = kOwner) {
    brisel::Account a{};
    a.accountId = id;
    a.nickName = "鲍勃";
    a.isVIP = 1;
    a.gender = 1;
    a.province = "浙江";
    a.age = 28;
    a.summary = summary_;
    a.vipSummary = "旅行摄影师，《城市与猫》作者";
    a.faceUrl = pictureUrl(facePath_);
    a.isFollowing = following_ ? 1 : 0;
    a.postAmount = 326;
    a.followerAmount = 1288;
    a.followingAmount = 97;
    a.photoSharedNum = 58;
    return a;
  }

  // A page of a topic's pictures (short messages with their picture list).
  AnswerPacket topicPage(const std::vector<Pic>& pics, std::int32_t total) {
    AnswerPacket answer;
    std::vector<brisel::SmpMsg> list;
    for (const auto& p : pics) {
      brisel::SmpMsg m{};
      m.msgId = p.id;
      // A higher id gives an earlier time: id 100 is stamped 1699999900 and id 101 one second
      // before that.
      m.time = 1'700'000'000 - static_cast<std::int32_t>(p.id);
      m.author = kOwner;
      m.content = "话题里的照片";
      brisel::PicInf pic{};
      pic.picUrl = photoUrl(p);
      pic.picWidth = p.w;
      pic.picHeight = p.h;
      m.picUrls = {pic};
      list.push_back(m);
    }
    if (!list.empty()) handler_test::putList(answer, "msgList", list);
    brisel::SmpAcc bob{};
    bob.accId = kOwner;
    bob.nickName = "鲍勃";
    bob.faceUrl = pictureUrl("/face/bob");
    handler_test::putList(answer, "accList", std::vector<brisel::SmpAcc>{bob});
    // Sent as given, whatever the length of the list, so a test can announce more pictures than
    // this page holds.
    answer.body().set("totolNum", total);
    return answer;
  }
  void scriptTopic(std::int64_t topic, CommandReply reply) {
    std::lock_guard<std::mutex> lock(scriptMutex_);
    topicScript_[topic].push_back(std::move(reply));
  }

  // The root page in the orientation, the album of `owner` opened by id.
  void openAlbum(int orientation, const std::string& owner = kOwner) {
    startRoot(orientation);
    major_->openPhotoAlbum(nullptr, owner);
    settle();
    // The cast gives null when another page is on top. The assertion then ends openAlbum only, so
    // the calling test runs on with album_ empty.
    album_ = std::dynamic_pointer_cast<NRPhotoAlbumViewController>(nav_->topViewController());
    ASSERT_TRUE(album_);
    advance(1);
    settle();
  }
  bool waitAlbum(std::size_t n) {
    // The count must match exactly, and both refresh and load must be over, so that a test does
    // not act in the middle of a request.
    return pumpUntil([&]() -> bool {
      auto s = album_->identifying(album_->currentId());
      return album_->columns().order().size() == n && s && !s->isRefreshing && !s->isLoadingData;
    });
  }
  std::shared_ptr<NRWaterfallTableView> list() { return album_->waterfallView()->waterfallView(); }
  std::vector<std::shared_ptr<NRPhotoAlbumWaterfallViewCell>> cards() {
    std::vector<std::shared_ptr<NRPhotoAlbumWaterfallViewCell>> out;
    for (auto& c : list()->visibleCells())
      if (auto i = std::dynamic_pointer_cast<NRPhotoAlbumWaterfallViewCell>(c)) out.push_back(i);
    return out;
  }
  bool waitCards() {
    return pumpUntil([&]() -> bool {
      for (auto& c : cards())
        if (!c->imageView()->image()) return false;
      // No visible card counts as not ready; otherwise the loop would pass before the list shows
      // anything.
      return !cards().empty();
    });
  }
  std::shared_ptr<pf::ui::View> shareButton() {
    return album_->view()->viewWithTag(NRPhotoAlbumViewController::kShareButtonTag);
  }

  // albumAnswer picks a name by i % 6, so that 6 and the number of names must change together.
  static constexpr const char* kTopicNames[] = {"旅行", "美食", "猫", "日落", "城市夜景", "读书"};
  int topicCount_ = 4;
  int topicPageSize_ = 30;
  bool following_ = true;
  std::string facePath_ = "/face/bob";
  std::string summary_ = "喜欢在周末背着相机到处走走，拍山、拍水、拍街角的小猫。";
  bool failAccount_ = false;
  std::map<std::int64_t, std::vector<CommandReply>> topicScript_;
  std::shared_ptr<NRPhotoAlbumViewController> album_;
};

}  // namespace picture_flow_test
