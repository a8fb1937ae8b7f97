/*
 * Feeds the picture-blog page with made-up messages, channels and photos, and drives the page from
 * the root page to a settled state. One Pic describes a picture for both servers: wirePicture puts
 * its size and address into a message, and photoReply later reads size and id back out of that
 * address to draw the photo. Channel replies wait in queues that flowAnswer empties one request at
 * a time, under scriptMutex_. A test sets channels_ and its scripts, calls startWithChannels, then
 * open, and only then uses the helpers that read page_.
 */
#pragma once
// The picture-blog page's tests: the real root page pushes the page through
// the page factory; the loopback command server answers the main page's list
// ("getMsgList" with the pictures key), the picture-blog channel list and the
// channels' lists; the loopback picture server draws a photo of the size the
// address names ("/pics/<w>x<h>/<n>.png").

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

#include "../timeline_ui/TimelineUiTestSupport.h"
#include "app_shell_ui/NRMajorViewController.h"
#include "logic/NRChannelListManager.h"
#include "logic/NRChannelMsgListHolder.h"
#include "logic/NRChannelMsgListManager.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pictures_ui/NRIndexPath.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowDataCache.h"
#include "pictures_ui/NRPictureFlowImageCell.h"
#include "pictures_ui/NRPictureFlowMoreCell.h"
#include "pictures_ui/NRPictureFlowViewController.h"
#include "pictures_ui/NRRefreshWaterfallHeaderView.h"
#include "pictures_ui/NRWaterfallLoadFailedViewCell.h"
#include "pictures_ui/PicturesUi.h"
#include "storage/NRImagesManagerV2.h"
#include "wire/MessageStructs.h"

namespace picture_flow_test {

using nrtest::AnswerPacket;
using nrtest::CommandRecord;
using nrtest::CommandReply;
using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// One picture message: its id, the picture's pixel size (0 x 0: not sent)
// and, for a repost, the id of the message whose picture it shows.
struct Pic {
  std::int64_t id;
  int w;
  int h;
  // Zero means the message has a picture of its own; wirePicture treats another value as a repost
  // and sends no picture with it.
  std::int64_t refId = 0;
};

// Also the base of the album page's fixture, which swaps the command handler but keeps the photo
// handler and the message helpers.
class PictureFlowFixture : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    // The managers are shared by the whole process, so they are dropped before and after each
    // test; otherwise one test's channel lists could show up in the next.
    NRChannelListManager::setSharedManager(nullptr);
    NRChannelMsgListManager::setSharedManager(nullptr);
    NRConfig::saveHadShownRawImageGuide();
    registerPicturesUi();
    server_.setHandler([this](const CommandRecord& c) { return flowAnswer(c); });
    // The server's thread outlives this fixture's members: the photos it
    // draws live in a store of their own.
    pictures_.setHandler([this, store = photos_](const nrtest::HttpRequestRecord& r) {
      // An empty result means the path is not under "/pics/", and the base fixture's picture
      // answers it. A bad "/pics/" path does not get that far: it is already a 404.
      auto reply = photoReply(*store, r);
      return reply ? *reply : picture(r);
    });
  }
  void TearDown() override {
    // page_ is a reference of the fixture's own; released here, it does not hold the page past the
    // base's teardown.
    page_.reset();
    TimelineUiFixture::TearDown();
    NRChannelMsgListManager::setSharedManager(nullptr);
    NRChannelListManager::setSharedManager(nullptr);
  }

  // ---- server ----
  static timeline_ui_test::TimelineUiFixture::ListKey mainKey() { return {0, 4, 6, 0}; }

  // Author and text follow from the id, so a message looks the same in every reply: id 1000 gives
  // 1000 % 4 = 0, alice, and 1000 % 6 = 4, the sunrise text. Ids must not be negative, as they
  // index the tables.
  brisel::Msg wirePicture(const Pic& p) {
    static const char* const kTexts[] = {
        "周末去了湖边，傍晚的云层很低，远处的山只剩下轮廓，风吹过来带着水汽。",
        "新开的咖啡馆，拿铁拉花很好看。",
        "雨后的老街，石板路亮晶晶的，屋檐还在滴水，路过的猫一点也不怕人，蹲在门口看我拍照，拍了好多张才选出这一张。",
        "今天的晚霞#城市#",
        "山顶的日出，等了两个小时值得。",
        "街角的花店",
    };
    static const char* const kAuthors[] = {"alice", "bob", "carol", "dave"};
    brisel::Msg m = handler_test::wireMsg(p.id, kAuthors[p.id % 4], kTexts[p.id % 6],
                                          timeline_ui_test::timeOf(p.id));
    if (p.refId) {
      // A repost carries just the ids of its source. For the picture to be found, the source has
      // to travel in the same answer's refMsgList, through the refs argument of picturePage.
      m.type = 2;
      m.rootId = p.refId;
      m.parentId = p.refId;
      return m;
    }
    brisel::PicInf pic;
    pic.picUrl = photoUrl(p);
    // Sizes go out as they stand, zeros included, although the address of such a picture names a
    // real size.
    pic.picWidth = p.w;
    pic.picHeight = p.h;
    m.imageUrls = {pic.picUrl};
    m.picInfList = {pic};
    return m;
  }
  // A side of 0 becomes 320 or 240 in the address, because photoReply refuses sizes that are not
  // positive: id 7 with 0 x 0 gives "/pics/320x240/7.png". The id must fit an int, as photoReply
  // reads it with %d.
  std::string photoUrl(const Pic& p) const {
    return pictureUrl("/pics/" + std::to_string(p.w ? p.w : 320) + "x" + std::to_string(p.h ? p.h : 240) + "/" +
                      std::to_string(p.id) + ".png");
  }
  AnswerPacket picturePage(const std::vector<Pic>& pics, bool hasNext, const std::vector<Pic>& refs = {}) {
    AnswerPacket answer;
    answer.body().set("hasGapEnd", std::int8_t{1}).set("hasNext", std::int8_t(hasNext ? 1 : 0));
    // Counts this page's pictures only, not those of later pages, even when hasNext is set.
    answer.body().set("totalMessage", std::int32_t(pics.size()));
    std::vector<brisel::Msg> list, refList;
    for (const auto& p : pics) list.push_back(wirePicture(p));
    for (const auto& p : refs) refList.push_back(wirePicture(p));
    if (!list.empty()) handler_test::putList(answer, "msgList", list);
    if (!refList.empty()) handler_test::putList(answer, "refMsgList", refList);
    handler_test::putList(answer, "refAccountList", accounts());
    return answer;
  }
  // Ids run downwards from `from`, and the size depends on the id alone, so pages that overlap
  // agree. pics(1000, 3) gives 1000 at 640 x 480 (1000 % 8 = 0), 999 at 500 x 900 (7) and 998 at
  // 600 x 600 (6). `from` must be at least n - 1, or the index turns negative.
  static std::vector<Pic> pics(std::int64_t from, int n) {
    static const Size kSizes[] = {{640, 480}, {480, 720}, {800, 600}, {300, 1400}, {150, 200},
                                  {1024, 683}, {600, 600}, {500, 900}};
    std::vector<Pic> out;
    for (int i = 0; i < n; ++i) {
      const Size s = kSizes[(from - i) % 8];
      out.push_back({from - i, int(s.width), int(s.height)});
    }
    return out;
  }

  CommandReply flowAnswer(const CommandRecord& c) {
    {
      // The inner block frees the lock before answer(c) runs, so the inherited handler is not
      // entered with scriptMutex_ held.
      std::lock_guard<std::mutex> lock(scriptMutex_);
      // The channel list's service away: its connections close unanswered.
      if (c.functionName == "getChannelList" && channelsAway_) return CommandReply::dropped();
      if (c.functionName == "getChannelList") {
        AnswerPacket answer;
        std::vector<brisel::Channel> list;
        for (const auto& [id, name] : channels_) {
          brisel::Channel ch;
          ch.channelId = id;
          ch.channelName = name;
          list.push_back(ch);
        }
        if (!list.empty()) handler_test::putList(answer, "channelList", list);
        answer.body().set("total", std::int32_t(list.size()));
        return CommandReply::answer(answer);
      }
      if (c.functionName == "getChannelMsgList") {
        // A request without a channel id is looked up under -1, apart from the channels in
        // channels_.
        const std::int32_t channel = c.body ? c.body->int32("channelId").value_or(-1) : -1;
        auto& queue = channelScript_[channel];
        if (!queue.empty()) {
          CommandReply reply = queue.front();
          queue.erase(queue.begin());
          return reply;
        }
        // A channel whose queue is used up gets an empty page with hasNext 0, so extra requests
        // still receive a regular answer.
        return CommandReply::answer(picturePage({}, false));
      }
    }
    return answer(c);
  }
  void scriptChannel(std::int32_t channel, CommandReply reply) {
    // The handler takes from the same queue under this lock. Replies are served in the order
    // added, one per request.
    std::lock_guard<std::mutex> lock(scriptMutex_);
    channelScript_[channel].push_back(std::move(reply));
  }
  std::vector<CommandRecord> requestsOf(const std::string& name) const {
    std::vector<CommandRecord> out;
    for (auto& c : server_.commands())
      if (c.functionName == name) out.push_back(c);
    return out;
  }
  std::vector<CommandRecord> mainRequests() const {
    std::vector<CommandRecord> out;
    // Filters on the content type alone, so list requests with this type count whatever their
    // other key fields are.
    for (auto& c : listRequests())
      if (keyOf(c).contentType == 4) out.push_back(c);
    return out;
  }

  // ---- pictures ----
  struct PhotoStore {
    std::mutex mutex;
    std::map<std::string, std::string> photos;
  };
  // Static, with the store passed in, so that it cannot touch the fixture's members; the store's
  // mutex guards the photos it keeps.
  static std::optional<nrtest::HttpReply> photoReply(PhotoStore& store, const nrtest::HttpRequestRecord& r) {
    const std::string path = r.path();
    const auto at = path.find("/pics/");
    if (at == std::string::npos) return std::nullopt;
    int w = 0, h = 0, n = 0;
    // All three numbers must be read: "/pics/640x480/1000.png" gives 640, 480 and 1000, and the
    // ending is ignored, while "/pics/640x480/x.png" stops after two and gets a 404.
    if (std::sscanf(path.c_str() + at, "/pics/%dx%d/%d", &w, &h, &n) != 3 || w <= 0 || h <= 0)
      return nrtest::HttpReply::withStatus(404);
    std::lock_guard<std::mutex> lock(store.mutex);
    // The key starts at "/pics/", so whatever precedes it in the path makes no difference.
    auto& bytes = store.photos[path.substr(at)];
    if (bytes.empty()) bytes = photo(w, h, n);
    return nrtest::HttpReply::ok(bytes);
  }
  // A landscape photo: a sky in one of a few hues, a sun and a hill; the same
  // bytes for the same arguments, drawn and encoded once per run of the binary.
  static std::string photo(int w, int h, int n) {
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int>, std::string> made;
    // Held while drawing too, so that a second request for the same photo waits for the first
    // one's bytes instead of drawing it again.
    std::lock_guard<std::mutex> lock(mutex);
    std::string& bytes = made[{w, h, n}];
    if (bytes.empty()) bytes = drawPhoto(w, h, n);
    return bytes;
  }
  static std::string drawPhoto(int w, int h, int n) {
    static const Color kSky[][2] = {{{0.35, 0.6, 0.9, 1}, {0.85, 0.92, 1, 1}},
                                    {{0.95, 0.55, 0.35, 1}, {1, 0.85, 0.6, 1}},
                                    {{0.3, 0.3, 0.55, 1}, {0.75, 0.55, 0.7, 1}},
                                    {{0.5, 0.75, 0.7, 1}, {0.9, 0.95, 0.85, 1}}};
    static const Color kHill[] = {{0.2, 0.55, 0.25, 1}, {0.45, 0.3, 0.2, 1}, {0.15, 0.2, 0.35, 1},
                                  {0.3, 0.5, 0.4, 1}};
    // The hue repeats every 4 ids and the sun's place every 5, so pictures of one size look alike
    // only after 20 ids. Id 7 takes the fourth hue and, with 7 % 5 = 2, puts the left edge of the
    // sun at 0.2 + 0.15 * 2 = 0.5 of the width.
    const int k = n % 4;
    auto c = pf::gfx::BitmapContext::create(w, h);
    c->drawLinearGradient({0, 0}, {0, double(h)}, kSky[k][0], kSky[k][1], true, true);
    c->setFillColor(Color{1, 0.95, 0.7, 0.9});
    // Taken from the shorter side, so the sun stays a circle that fits narrow pictures: 640 x 480
    // gives a radius of 43.2.
    const double r = std::min(w, h) * 0.09;
    c->fillEllipseInRect(Rect(w * (0.2 + 0.15 * (n % 5)), h * 0.22, 2 * r, 2 * r));
    c->setFillColor(kHill[k]);
    c->beginPath();
    c->moveTo(0, h * 0.72);
    c->addQuadCurveTo(w * 0.3, h * 0.5, w * 0.6, h * 0.7);
    c->addQuadCurveTo(w * 0.8, h * 0.8, w, h * 0.62);
    c->lineTo(w, h);
    c->lineTo(0, h);
    c->closePath();
    c->fillPath();
    auto png = pf::gfx::encodePNG(*c->snapshot());
    return std::string(png->begin(), png->end());
  }

  // ---- page ----
  // The root page with the picture-blog channel list loaded.
  void startWithChannels(int orientation) {
    startRoot(orientation);
    // Without channels no list is requested at all, and the root page is left as startRoot made
    // it.
    if (channels_.empty()) return;
    NRLogicService::shareService()->ChannelListManagerLoadFirstPage(NRPictureFlowViewController::kContentType);
    // Compares the number of channels only, and ends this function alone on failure; the test
    // itself carries on.
    ASSERT_TRUE(pumpUntil([&] {
      return NRLogicService::shareService()
                 ->ChannelListManagerGetChannelList(NRPictureFlowViewController::kContentType)
                 .size() == channels_.size();
    }));
  }
  // Opens the page from the root page and lets the push end.
  void open(std::int64_t channel = 0) {
    major_->showPictureBlog(channel);
    settle();
    // Looked up after settle, when the pushed page should be on top of the stack; a page of
    // another type gives null and fails the assertion.
    page_ = std::dynamic_pointer_cast<NRPictureFlowViewController>(nav_->topViewController());
    ASSERT_TRUE(page_);
    advance(1);
    settle();
  }
  // Waits until the current channel's lists hold `n` pictures and the page shows them.
  bool waitPictures(std::size_t n) {
    // Needs exactly n pictures and a finished load, so a list that has grown past n does not pass
    // either.
    return pumpUntil([&] {
      auto s = page_->identifying(page_->currentChannelId());
      return page_->dataCache()->flatList().size() == n && s && !s->isLoadingData;
    });
  }
  std::shared_ptr<NRLogicService> service() { return NRLogicService::shareService(); }
  std::vector<std::shared_ptr<NRPictureFlowImageCell>> imageCells() {
    std::vector<std::shared_ptr<NRPictureFlowImageCell>> out;
    for (auto& c : page_->waterfallView()->visibleCells())
      if (auto i = std::dynamic_pointer_cast<NRPictureFlowImageCell>(c)) out.push_back(i);
    return out;
  }
  std::shared_ptr<NRPictureFlowMoreCell> moreCell() {
    for (auto& c : page_->waterfallView()->visibleCells())
      if (auto m = std::dynamic_pointer_cast<NRPictureFlowMoreCell>(c)) return m;
    // Null when none of the visible cells is a more cell, so a test may have to scroll to it
    // first.
    return nullptr;
  }
  // Waits until every visible picture arrived.
  bool waitImages() {
    return pumpUntil([&] {
      for (auto& c : imageCells())
        if (!c->imageView()->image()) return false;
      // Without visible cells the loop has nothing to reject, so this keeps the wait from ending
      // before the first layout.
      return !imageCells().empty();
    });
  }
  bool tipShown() { return NRTipsView::shareInstance()->isShown(); }
  // Reads the label whether or not the tip is showing, so the text means something only together
  // with tipShown.
  std::string tipText() { return NRTipsView::shareInstance()->labelInfo()->text(); }

  // Set before startWithChannels, which waits until the page's channel list has as many entries as
  // this one.
  std::vector<std::pair<std::int32_t, std::string>> channels_ = {{11, "电影"}, {12, "旅游"}, {13, "美食"}};
  bool channelsAway_ = false;  // under scriptMutex_
  std::map<std::int32_t, std::vector<CommandReply>> channelScript_;
  // Shared with the picture handler, which holds its own reference and so can go on using the
  // store after the fixture is gone.
  std::shared_ptr<PhotoStore> photos_ = std::make_shared<PhotoStore>();
  std::shared_ptr<NRPictureFlowViewController> page_;
};

}  // namespace picture_flow_test
