#pragma once
// The pager's tests: the real shell's root page, the loopback command server
// for comments and keeps, the loopback picture server for the original
// pictures and faces, a test owner that hands out picture-flow items and
// records what the pager tells it.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../logic/ListsTestSupport.h"
#include "../timeline_ui/TimelineUiTestSupport.h"
#include "foundation/AccountRecords.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Reachability.h"
#include "pf/gfx/Image.h"
#include "pf/ui/ImageView.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRRawImageView.h"
#include "richtext/NRElement.h"

namespace pager_test {

using nrtest::CommandRecord;
using nrtest::CommandReply;
using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

class TestOwner : public NRRawImageViewDelegate {
 public:
  std::vector<NRRawImageElement> getMsgDataCacheForOriginalImageArray() override { return elements; }
  void rawImageClosed(const NRRawImageElement& element, const std::shared_ptr<const pf::gfx::Image>& image,
                      const Rect& rect, bool loaded) override {
    closes.push_back({element, image, rect, loaded});
  }
  void getMoreData() override { ++moreAsked; }

  struct Close {
    NRRawImageElement element;
    std::shared_ptr<const pf::gfx::Image> image;
    Rect rect;
    bool loaded;
  };
  std::vector<NRRawImageElement> elements;
  std::vector<Close> closes;
  int moreAsked = 0;
};

class PagerFixture : public timeline_ui_test::TimelineUiFixture {
 protected:
  void SetUp() override {
    TimelineUiFixture::SetUp();
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    pictures_.setHandler([this](const nrtest::HttpRequestRecord& r) { return rawPicture(r); });
    server_.setCommandHandler("getMsgsByThread", [this](const CommandRecord& c) { return comments(c); });
  }
  void TearDown() override {
    if (pager_) pager_->removeFromSuperview();
    pager_.reset();
    pf::core::Reachability::setStatus(pf::core::NetworkStatus::ReachableViaWiFi);
    TimelineUiFixture::TearDown();
  }

  // Original pictures: a sky-and-hill photo, wide unless the path says "tall".
  nrtest::HttpReply rawPicture(const nrtest::HttpRequestRecord& r) {
    const std::string path = r.path();
    if (path.find("/face/held") != std::string::npos) {
      auto reply = nrtest::HttpReply::ok(timeline_ui_test::pngBytes(60, 60, Color{0.1, 0.8, 0.1, 1}));
      reply.holdBeforeHead = nrtest::HttpHold::untilReleased();
      return reply;
    }
    if (path.find("/face/") != std::string::npos) return nrtest::HttpReply::ok(face_);
    if (path.find("/missing") != std::string::npos) return nrtest::HttpReply::withStatus(404);
    if (path.find("gif") != std::string::npos) return nrtest::HttpReply::ok(gif_);
    if (path.find("held") != std::string::npos) return nrtest::HttpReply::stalled();
    return nrtest::HttpReply::ok(photo_);
  }
  // The same picture for the same size: drawn and encoded once per run of
  // the binary (each fixture's own took a tenth of the pager tests' time).
  static std::string photo(int w, int h) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::string> made;
    std::lock_guard<std::mutex> lock(mutex);
    std::string& bytes = made[{w, h}];
    if (bytes.empty()) bytes = drawPhoto(w, h);
    return bytes;
  }
  static std::string drawPhoto(int w, int h) {
    auto c = pf::gfx::BitmapContext::create(w, h);
    c->drawLinearGradient({0, 0}, {0, double(h)}, Color{0.35, 0.6, 0.9, 1}, Color{0.85, 0.92, 1, 1}, true, true);
    c->setFillColor(Color{0.2, 0.55, 0.25, 1});
    c->beginPath();
    c->moveTo(0, h * 0.7);
    c->addQuadCurveTo(w * 0.3, h * 0.45, w * 0.6, h * 0.68);
    c->addQuadCurveTo(w * 0.8, h * 0.8, w, h * 0.6);
    c->lineTo(w, h);
    c->lineTo(0, h);
    c->closePath();
    c->fillPath();
    auto png = pf::gfx::encodePNG(*c->snapshot());
    return std::string(png->begin(), png->end());
  }

  // Comments of a message: `commentCount_[id]` entries (none when unset);
  // an id in `failComments_` is refused.
  CommandReply comments(const CommandRecord& c) {
    const std::int64_t root = c.body ? c.body->int64("rootId").value_or(0) : 0;
    std::lock_guard<std::mutex> lock(scriptMutex_);
    if (failComments_) return CommandReply::answer(nrtest::AnswerPacket().ret(5));
    std::vector<std::int64_t> ids;
    const int n = commentCount_.count(root) ? commentCount_[root] : commentCount_[0];
    for (int i = 0; i < n; ++i) ids.push_back(root * 100 + i + 1);
    auto answer = lists_test::commentsAnswer(ids, false);
    // The thread's total, where a test states one apart from its entries.
    if (threadTotal_) answer.body().set("tNum", static_cast<std::int32_t>(*threadTotal_));
    return CommandReply::answer(answer);
  }

  // A message with a picture, by an author with a face.
  std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, const std::string& text, int type = 1) {
    auto record = std::make_shared<NRDataMsgRecord>();
    record->setMsgId(id);
    record->setType(std::uint8_t(type));
    record->setTime(std::int32_t(pf::core::Clock::current()->now().secondsSince1970) - 3600);
    record->setForwardTimes(commentCount_.count(id) ? commentCount_[id] : commentCount_[0]);
    auto account = std::make_shared<NRDataSimpleAccount>();
    account->setAccountId("author" + std::to_string(id));
    account->setNickName("摄影师" + std::to_string(id));
    account->setFaceUrl(pictureUrl("/face/" + std::to_string(id)));
    account->setIsVIP(id % 2 ? 1 : 0);
    record->setAccount(account);
    auto e = std::make_shared<NRElement>();
    e->setType(NRElementTypeText);
    e->setText(text);
    record->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({e}));
    return record;
  }
  std::shared_ptr<NRPictureFlowData> item(std::int64_t id, const std::string& picture, const std::string& text) {
    auto data = std::make_shared<NRPictureFlowData>();
    data->msgRecord = message(id, text);
    data->imageUrl = pictureUrl("/pics/" + picture);
    return data;
  }
  void fill(int n, const std::string& prefix = "p") {
    owner_->elements.clear();
    for (int i = 0; i < n; ++i)
      owner_->elements.push_back(item(1000 + i, prefix + std::to_string(i),
                                      "第" + std::to_string(i + 1) + "张：傍晚的湖边，云层很低，远处的山只剩下轮廓。"));
  }
  Size pagerSize() const { return pictures_ui_test_portrait() ? Size{768, 1004} : Size{1024, 748}; }
  static bool pictures_ui_test_portrait() {
    return pf::ui::isPortrait(pf::ui::Application::sharedApplication().statusBarOrientation());
  }
  // Opens the pager over the root page at `index`, as the picture-blog page does.
  std::shared_ptr<NRRawImageView> open(int index, bool hasMore = false) {
    auto thumb = pf::gfx::Image::filled(120, 90, Color{0.5, 0.5, 0.5, 1});
    pager_ = NRRawImageView::create(Rect(Point{0, 20}, pagerSize()), index, thumb, Rect(300, 400, 120, 90), owner_);
    pager_->setIsHasMoreData(hasMore);
    window_->addSubview(pager_);
    settle();
    return pager_;
  }
  // Lets the opening animation end and the pages load.
  void settleOpen() {
    advance(0.6);
    settle();
    pumpUntil([&] {
      auto page = pager_->pageAt(pager_->curDisplayIndex());
      return page && page->loadFinish();
    });
    advance(1.2);
    settle();
  }
  // A swipe from one page to the next (or back) that settles.
  void swipe(bool forward) {
    const Size s = pagerSize();
    const Point from{forward ? s.width - 100 : 100, s.height / 2 + 20};
    const Point to{forward ? 100 : s.width - 100, s.height / 2 + 20};
    touches_->drag(from, to, 10, 0.2);
    advance(1);
    settle();
  }

  std::shared_ptr<TestOwner> owner_ = std::make_shared<TestOwner>();
  std::shared_ptr<NRRawImageView> pager_;
  std::map<std::int64_t, int> commentCount_;
  // The total every thread's answer states, when set (else its entries).
  std::optional<int> threadTotal_;
  bool failComments_ = false;
  std::string photo_ = photo(1600, 1000);
};

}  // namespace pager_test
