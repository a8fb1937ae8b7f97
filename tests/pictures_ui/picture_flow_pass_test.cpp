// The picture-blog layout pass: records to items and columns (duplicates,
// reposts, unknown and tall sizes, ties), the load-more item, passes on
// their own threads, a channel switch during a pass, two passes of one
// channel finishing out of order, and a cache released during a pass.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "foundation/AccountRecords.h"
#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pictures_ui/NRPictureFlowData.h"
#include "pictures_ui/NRPictureFlowImageCell.h"
#include "pictures_ui/NRPictureFlowDataCache.h"
#include "pictures_ui/NRPictureMsgLayout.h"
#include "richtext/NRElement.h"
#include "richtext/NRRichTextConfig.h"
#include "hang_guard.h"

using pf::gfx::Size;

namespace {

constexpr double kNow = 1'700'000'000.0;

// A message with text and, when a URL is given, a picture of that size.
std::shared_ptr<NRDataMsgRecord> message(std::int64_t id, const std::string& text, const std::string& url = {},
                                         int w = 0, int h = 0) {
  auto r = std::make_shared<NRDataMsgRecord>();
  r->setMsgId(id);
  r->setType(1);
  r->setTime(std::int32_t(kNow) - 60);
  auto e = std::make_shared<NRElement>();
  e->setType(NRElementTypeText);
  e->setText(text);
  r->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({e}));
  auto account = std::make_shared<NRDataSimpleAccount>();
  account->setAccountId(std::string("u") + std::to_string(id));
  account->setNickName(std::string("摄影师") + std::to_string(id));
  r->setAccount(account);
  if (!url.empty()) {
    auto pic = std::make_shared<NRDataPicInf>();
    pic->setPicUrl(url);
    pic->setPicWidth(w);
    pic->setPicHeight(h);
    r->setPicInf(pic);
  }
  return r;
}

std::string pic(const std::string& name) { return "http://pic.example.invalid/large/" + name; }

class PictureFlowPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NRRichTextConfig::setTextFontSizeLevelSource([] { return 2; });
    clock_ = pf::core::VirtualClock::installNew(pf::core::Date{kNow});
    cache_->setFinishHandler([this](int channel) { finished_.push_back(channel); });
  }
  void TearDown() override {
    cache_->waitForPasses();
    pf::core::RunLoop::current()->runFor(0);
    cache_.reset();
    pf::core::Clock::install(nullptr);
    NRRichTextConfig::setTextFontSizeLevelSource(nullptr);
  }
  void run(const NRPictureFlowDataCache::Records& records) {
    cache_->handleDatasInSubthread(records, cache_->currentChannelId(), cache_->beginPass(cache_->currentChannelId()));
    pf::core::RunLoop::current()->runFor(0);
  }
  // Where an item of the flat list stands.
  std::pair<int, int> position(const std::shared_ptr<NRPictureFlowData>& item) {
    for (int c = 0; c < 3; ++c) {
      auto list = cache_->columnList(c);
      for (std::size_t r = 0; r < list.size(); ++r)
        if (list[r] == item) return {c, static_cast<int>(r)};
    }
    return {-1, -1};
  }
  double textHeight(const std::shared_ptr<NRPictureFlowData>& item) { return item->layout->cellRect().height(); }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::shared_ptr<NRPictureFlowDataCache> cache_ = NRPictureFlowDataCache::create();
  std::vector<int> finished_;
};

TEST_F(PictureFlowPassTest, RecordsToItems) {
  auto repost = message(5, "转发一下");
  repost->setType(2);
  repost->setRefMsgRecord(message(50, "原图在这里", pic("orig.jpg"), 800, 600));
  auto bareRepost = message(6, "没有图的转发");
  bareRepost->setRefMsgRecord(message(60, "原文也没有图"));
  const NRPictureFlowDataCache::Records records = {
      message(1, "第一张", pic("a.jpg"), 432, 2000),                  // tall: clipped
      message(2, "同一张图", "http://other.example.invalid/x/a.jpg", 10, 10),  // same last component
      message(3, "没有图"),                                             // skipped
      message(4, "不知道大小", pic("b.jpg")),                           // unknown size
      repost,                                                           // referenced picture
      bareRepost,                                                       // skipped
      message(7, "小图", pic("c.png"), 100, 50),
      nullptr,
  };
  run(records);
  const auto flat = cache_->flatList();
  ASSERT_EQ(flat.size(), 4u);
  struct Want {
    std::int64_t msgId;
    std::string url;
    Size shown, unclipped;
    bool clipped, unknown;
  };
  const Want want[] = {
      {1, pic("a.jpg"), {216, 706}, {216, 1000}, true, false},
      {4, pic("b.jpg"), {216, 160}, {216, 160}, false, true},
      {5, pic("orig.jpg"), {216, 162}, {216, 162}, false, false},
      {7, pic("c.png"), {100, 50}, {100, 50}, false, false},
  };
  for (std::size_t i = 0; i < flat.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& item = flat[i];
    EXPECT_EQ(item->cellType, NRPictureFlowData::kCellTypePicture);
    EXPECT_EQ(item->msgRecord->msgId(), want[i].msgId);
    EXPECT_EQ(item->imageUrl, want[i].url);
    EXPECT_EQ(item->imageSize, want[i].shown);
    EXPECT_EQ(item->imageSizeWithoutClip, want[i].unclipped);
    EXPECT_EQ(item->isClipOfImage, want[i].clipped);
    EXPECT_EQ(item->isProductNeed, want[i].unknown);
    ASSERT_TRUE(item->layout);
    EXPECT_EQ(item->layout->cellRect().width(), 216);
    EXPECT_GT(textHeight(item), 0);
  }
  // The repost shows its own text with the referenced picture.
  EXPECT_EQ(flat[2]->msgRecord, repost);
  EXPECT_EQ(finished_, std::vector<int>{0});
}

TEST_F(PictureFlowPassTest, PlacementInTheShortestColumnWithTies) {
  // Six pictures of one size: 0, 1, 2, 0, 1, 2; the load-more item goes to column 0.
  NRPictureFlowDataCache::Records same;
  for (int i = 0; i < 6; ++i) same.push_back(message(i + 1, "图", pic("s" + std::to_string(i) + ".jpg"), 216, 300));
  run(same);
  auto flat = cache_->flatList();
  ASSERT_EQ(flat.size(), 6u);
  const std::pair<int, int> order[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(position(flat[i]), order[i]) << i;
  ASSERT_EQ(cache_->rowCount(0), 3u);
  EXPECT_EQ(cache_->item(0, 2)->cellType, NRPictureFlowData::kCellTypeLoadMore);
  EXPECT_FALSE(cache_->item(0, 2)->msgRecord);
  EXPECT_EQ(cache_->rowCount(1), 2u);
  EXPECT_EQ(cache_->rowCount(2), 2u);

  // A tall first picture: the next ones fill columns 1 and 2 until they pass it;
  // the load-more item stands at the end of the column shortest after all pictures.
  run({message(1, "高", pic("t.jpg"), 216, 700), message(2, "矮", pic("u.jpg"), 216, 100),
       message(3, "矮", pic("v.jpg"), 216, 120), message(4, "矮", pic("w.jpg"), 216, 100),
       message(5, "矮", pic("x.jpg"), 216, 100)});
  flat = cache_->flatList();
  ASSERT_EQ(flat.size(), 5u);
  double heights[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c)
    for (const auto& item : cache_->columnList(c))
      if (item->cellType == NRPictureFlowData::kCellTypePicture)
        heights[c] += NRPictureFlowImageCell::getCellHeight(item->imageSize, item->layout->cellRect().size);
  EXPECT_EQ(position(flat[0]), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(position(flat[1]), (std::pair<int, int>{1, 0}));
  EXPECT_EQ(position(flat[2]), (std::pair<int, int>{2, 0}));
  EXPECT_EQ(position(flat[3]), (std::pair<int, int>{1, 1}));  // 1 is shorter than 2 (100 < 120)
  const int shortest = NRPictureFlowDataCache::placementColumn(heights);
  int loadMore = 0;
  for (int c = 0; c < 3; ++c) {
    auto list = cache_->columnList(c);
    for (std::size_t r = 0; r < list.size(); ++r)
      if (list[r]->cellType == NRPictureFlowData::kCellTypeLoadMore) {
        ++loadMore;
        EXPECT_EQ(c, shortest);
        EXPECT_EQ(r + 1, list.size());
      }
  }
  EXPECT_EQ(loadMore, 1);
}

TEST_F(PictureFlowPassTest, PlacementRule) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double h[3];
    int column;
  };
  const Case cases[] = {{{0, 0, 0}, 0}, {{10, 10, 5}, 2}, {{5, 5, 10}, 0}, {{7, 5, 5}, 1},
                        {{3, 9, 3}, 0}, {{nan, nan, nan}, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(NRPictureFlowDataCache::placementColumn(c.h), c.column) << c.h[0] << " " << c.h[1] << " " << c.h[2];
}

TEST_F(PictureFlowPassTest, NoPicturesNoLoadMoreAndEmptyInputStartsNothing) {
  run({message(1, "图", pic("a.jpg"), 200, 200)});
  ASSERT_EQ(cache_->flatList().size(), 1u);
  // An empty input starts no pass and keeps the lists.
  EXPECT_TRUE(cache_->processDataToWaterfallDataCache({}));
  cache_->waitForPasses();
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_EQ(cache_->flatList().size(), 1u);
  EXPECT_EQ(finished_.size(), 1u);
  // Records without pictures: no items, no load-more item.
  run({message(2, "只有字"), message(3, "也只有字")});
  EXPECT_TRUE(cache_->flatList().empty());
  for (int c = 0; c < 3; ++c) EXPECT_EQ(cache_->rowCount(c), 0u);
}

TEST_F(PictureFlowPassTest, PassesOnThreadsReportOnTheMainThread) {
  NRPictureFlowDataCache::Records records;
  for (int i = 0; i < 30; ++i)
    records.push_back(message(i + 1, "第" + std::to_string(i) + "张图片的说明文字，稍微长一点点", pic(std::to_string(i) + ".jpg"),
                              300 + i * 7, 200 + i * 31));
  cache_->setCurrentChannelId(4);
  EXPECT_TRUE(cache_->processDataToWaterfallDataCache(records));
  cache_->waitForPasses();
  EXPECT_TRUE(finished_.empty()) << "the finish waits for the main run loop";
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_EQ(finished_, std::vector<int>{4});
  EXPECT_EQ(cache_->flatList().size(), 30u);
  EXPECT_EQ(cache_->itemForUrl(pic("7.jpg"))->msgRecord->msgId(), 8);
  EXPECT_EQ(cache_->itemForUrl(pic("nope.jpg")), nullptr);
}

TEST_F(PictureFlowPassTest, ChannelSwitchDuringAPass) {
  run({message(1, "旧频道", pic("old.jpg"), 200, 200)});
  finished_.clear();
  const NRPictureFlowDataCache::Records records = {message(2, "a", pic("a.jpg"), 200, 200),
                                                   message(3, "b", pic("b.jpg"), 200, 200),
                                                   message(4, "c", pic("c.jpg"), 200, 200)};
  // Switched while the pass is at its second record: abandoned, nothing reported.
  cache_->setRecordHook([this](std::size_t i) {
    if (i == 1) cache_->setCurrentChannelId(7);
  });
  cache_->setCurrentChannelId(3);
  cache_->processDataToWaterfallDataCache(records);
  cache_->waitForPasses();
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_TRUE(finished_.empty());
  ASSERT_EQ(cache_->flatList().size(), 1u);
  EXPECT_EQ(cache_->flatList()[0]->imageUrl, pic("old.jpg"));

  // Switched after the last record, before publishing: reported, not published.
  cache_->setRecordHook([this, n = records.size()](std::size_t i) {
    if (i == n) cache_->setCurrentChannelId(7);
  });
  cache_->setCurrentChannelId(3);
  cache_->processDataToWaterfallDataCache(records);
  cache_->waitForPasses();
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_EQ(finished_, std::vector<int>{3});
  EXPECT_EQ(cache_->flatList()[0]->imageUrl, pic("old.jpg"));
}

TEST_F(PictureFlowPassTest, OlderPassFinishingLastDoesNotReplaceTheNewer) {
  cache_->setCurrentChannelId(2);
  const auto older = cache_->beginPass(2);
  const auto newer = cache_->beginPass(2);
  cache_->handleDatasInSubthread({message(1, "新", pic("new1.jpg"), 200, 200), message(2, "新", pic("new2.jpg"), 200, 200)},
                                 2, newer);
  cache_->handleDatasInSubthread({message(1, "旧", pic("old1.jpg"), 200, 200)}, 2, older);
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_EQ(finished_, (std::vector<int>{2, 2}));
  const auto flat = cache_->flatList();
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat[0]->imageUrl, pic("new1.jpg"));
  // A pass of another channel does not count against this one.
  const auto latest = cache_->beginPass(2);
  cache_->beginPass(5);
  cache_->handleDatasInSubthread({message(3, "最新", pic("latest.jpg"), 200, 200)}, 2, latest);
  EXPECT_EQ(cache_->flatList()[0]->imageUrl, pic("latest.jpg"));
}

// A gate between the test and a pass thread, with a bounded wait so that a
// fault fails the test instead of hanging it.
class PassGate {
 public:
  void open() {
    {
      std::lock_guard<std::mutex> g(m_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> lk(m_);
    return cv_.wait_for(lk, nrtest::kHangGuard, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The page lets its cache go while a pass runs: the release stops the pass at
// its next record and returns only once the pass's thread has ended, so
// nothing of the pass runs after it (nor, at the program's end, after the
// fonts and settings it lays out with are gone).
TEST_F(PictureFlowPassTest, ReleasedDuringAPassStopsThePassAndJoinsItsThread) {
  NRPictureFlowDataCache::Records records;
  for (int i = 0; i < 12; ++i) records.push_back(message(i + 1, "说明", pic(std::to_string(i) + ".jpg"), 200, 200));
  PassGate inPass, lateRecordsMayGo;
  std::mutex seenMutex;
  std::vector<std::size_t> seen;
  auto cache = NRPictureFlowDataCache::create();
  cache->setFinishHandler([this](int channel) { finished_.push_back(channel); });
  // The hook must not hold the cache; the plain pointer stays good while the
  // release joins this thread.
  NRPictureFlowDataCache* raw = cache.get();
  cache->setRecordHook([&, raw](std::size_t i) {
    {
      std::lock_guard<std::mutex> g(seenMutex);
      seen.push_back(i);
    }
    if (i == 1) {
      // Holds the pass inside a record until the release has begun.
      inPass.open();
      const auto limit = std::chrono::steady_clock::now() + nrtest::kHangGuard;
      while (!raw->isStopping() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    } else if (i > 1) {
      // Only a pass that outlived its cache gets here; it waits so that the
      // test sees it still holding on.
      lateRecordsMayGo.wait();
    }
  });
  cache->setCurrentChannelId(3);
  cache->processDataToWaterfallDataCache(records);
  ASSERT_TRUE(inPass.wait());
  std::weak_ptr<NRPictureFlowDataCache> weak = cache;
  cache.reset();
  const bool gone = weak.expired();
  std::vector<std::size_t> seenAtRelease;
  {
    std::lock_guard<std::mutex> g(seenMutex);
    seenAtRelease = seen;
  }
  lateRecordsMayGo.open();  // lets a pass that outlived the release end
  EXPECT_TRUE(gone) << "the pass kept the cache alive";
  EXPECT_EQ(seenAtRelease, (std::vector<std::size_t>{0, 1})) << "the pass went on after the release";
  pf::core::RunLoop::current()->runFor(0);
  EXPECT_TRUE(finished_.empty()) << "a stopped pass reports nothing";
  // A pass that outlived its cache holds it until it ends.
  if (auto stray = weak.lock()) stray->waitForPasses();
}

}  // namespace
