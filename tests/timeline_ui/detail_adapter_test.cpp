// The detail list's adapter and message row against the loopback servers:
// row heights from the shared and own layout caches, the message row's
// picture, GIF and video shot fetched at 320 (resizing the row once), and
// comment rows laid out with one text type.

#include <cmath>
#include "DetailTestSupport.h"
#include "logic/NRMsgCmtListProtocol.h"
#include "logic_facade/NRLogicService.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/TableView.h"
#include "richtext/NRElement.h"
#include "richtext/NRMsgDetailedCellLayout.h"
#include "richtext/NRMsgTextStyle.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRCommentCell.h"
#include "timeline_ui/NRDetailPageAdapter.h"
#include "timeline_ui/NRMsgDetailCell.h"
#include "timeline_ui/NRMsgDetailContentView.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Rect;
using pf::gfx::Size;

// The list as the detail page runs it: the comment list's reports end the
// page view's refresh and load-more, a relayout of the message row reloads.
class ListHarness : public NRMessageDetailCommentListDelegate {
 public:
  void messageDetailManagerDidRefreshReplyList(bool hasMore) override {
    page->refreshDataFinish(hasMore, 0, 0, nullptr);
    pf::core::NotificationCenter::defaultCenter().post(NRMsgDetailCell::kCommentRefreshFinishNotification);
  }
  void messageDetailManagerDidFailedRefreshReplyList(std::int32_t code) override {
    page->refreshDataFinish(true, code, 0, nullptr);
    pf::core::NotificationCenter::defaultCenter().post(NRMsgDetailCell::kCommentRefreshFinishNotification);
  }
  void messageDetailManagerDidLoadReplyList(bool hasMore) override { page->getMoreDataFinish(hasMore, 0, 0, nullptr); }
  std::shared_ptr<NRBasePageView> page;
};

class DetailAdapterTest : public DetailFixture {
 protected:
  void open(const std::shared_ptr<NRDataMsgRecord>& record) {
    start(1);
    record_ = record;
    adapter_ = NRDetailPageAdapter::initWithMsgDataRecord(record, nullptr);
    page_ = NRBasePageView::initWithFrame(Rect(0, 20, 480, 924), 0, 255, 4);
    page_->setNrDelegate(adapter_);
    page_->setTableViewDataSource(adapter_);
    harness_ = std::make_shared<ListHarness>();
    harness_->page = page_;
    NRLogicService::shareService()->msgCmtListManagerAddDelegate(harness_, record);
    pf::core::NotificationCenter::defaultCenter().addObserver(
        static_cast<const void*>(harness_.get()), NRMsgDetailCell::kRelayoutNotification,
        [this](const pf::core::Notification&) {
          ++reloads_;
          page_->reloadData();
        });
    window_->addSubview(page_);
    page_->initLocalData();
    if (adapter_->getDataCountWithTableView(*page_) == 1) page_->startRefresh();
    settle();
  }
  // Closes the page as the detail does when it goes.
  void closePage() {
    if (harness_) {
      pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(harness_.get()));
      NRLogicService::shareService()->msgCmtListManagerRemoveDelegate(harness_, record_);
    }
    harness_.reset();
    if (page_) page_->removeFromSuperview();
    page_.reset();
    adapter_.reset();
    settle();
  }
  void TearDown() override {
    if (harness_) {
      pf::core::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(harness_.get()));
      NRLogicService::shareService()->msgCmtListManagerRemoveDelegate(harness_, record_);
    }
    if (page_) page_->removeFromSuperview();
    page_.reset();
    DetailFixture::TearDown();
  }
  std::shared_ptr<NRMsgDetailCell> messageCell() {
    return std::dynamic_pointer_cast<NRMsgDetailCell>(
        page_->timelineView()->cellForRowAtIndexPath(pf::ui::IndexPath::indexPathForRow(0, 0)));
  }
  double rowHeight(long row) { return page_->timelineView()->rectForRowAtIndexPath({0, row}).size.height; }
  // Waits for the message row's downloads to end.
  bool waitImages() {
    return pumpUntil([&] {
      auto cell = messageCell();
      return cell && !cell->middleImageRequestContext() && !cell->videoShotRequestContext() &&
             (cell->realImage() || cell->videoShot());
    });
  }

  std::shared_ptr<NRDataMsgRecord> record_;
  std::shared_ptr<NRDetailPageAdapter> adapter_;
  std::shared_ptr<NRBasePageView> page_;
  std::shared_ptr<ListHarness> harness_;
  int reloads_ = 0;
};

struct PictureCase {
  const char* name;
  int w, h;
  int relayouts;  // how often the row resizes
  const char* text = nullptr;  // the message's words when not "一张图片：<name>"
};

TEST_F(DetailAdapterTest, AMessagePictureResizesTheRowAtMostOnceAndThenShows) {
  const PictureCase cases[] = {
      {"lower", 300, 120, 1},
      {"below44", 60, 20, 1},
      {"taller", 200, 900, 0},
      {"wide", 1200, 200, 1},
      // As the service sends a picture asked at 320, under a one-word text.
      {"asked", 320, 213, 1, "图"},
  };
  std::int64_t id = 5000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = message(++id, c.text ? std::string(c.text) : std::string("一张图片：") + c.name);
    if (c.text) {
      // Laid out as words: the text's lines are only as wide as the word.
      auto words = std::make_shared<NRElement>();
      words->setType(NRElementTypeText);
      words->setText(std::string(c.text));
      record->setElementArray(NRMakeList<std::shared_ptr<NRElement>>({words}));
    }
    setPicture(*record, "/size/" + std::to_string(c.w) + "x" + std::to_string(c.h) + "/" + c.name);
    open(record);
    auto before = adapter_->messageLayout()->imageRect();
    ASSERT_TRUE(waitImages());
    pumpFor(30);
    EXPECT_EQ(relayouts_, c.relayouts);
    // Further reloads find nothing to resize.
    page_->reloadData();
    page_->reloadData();
    settle();
    EXPECT_EQ(relayouts_, c.relayouts);
    auto cell = messageCell();
    ASSERT_TRUE(cell);
    auto view = cell->detailContentView();
    ASSERT_TRUE(view->imageThumbnailView());
    EXPECT_EQ(view->getImageThumbnail(), cell->realImage());
    const Rect shown = view->imageThumbnailView()->frame();
    const Rect slot = cell->contentLayout()->imageRect();
    EXPECT_LE(shown.size.height, std::max(slot.size.height, before.size.height) + 1e-9);
    EXPECT_NEAR(shown.midX(), 240, 1e-9);  // centred in the row
    EXPECT_GE(view->imageThumbnailButton()->frame().size.height, 44);
    EXPECT_DOUBLE_EQ(rowHeight(0), cell->contentLayout()->cellRect().size.height);
    if (c.relayouts == 0) { EXPECT_NEAR(shown.size.height, before.size.height, 1e-9); }  // fitted, no resize
    if (c.relayouts == 1) { EXPECT_LT(rowHeight(0), before.size.height + 1000); }
    // A resized slot is as wide as the picture, however short the text; a
    // picture larger than the 320 asked for (a server or a list that sent a
    // larger one) takes the room the asked size would.
    const int longer = std::max(c.w, c.h);
    const double wide = longer > 320 ? c.w * 320.0 / longer : c.w;
    if (c.relayouts == 1) { EXPECT_NEAR(shown.size.width, std::min(wide, 450.0), 1e-9); }
    // The picture was fetched at 320 as a larger picture.
    TearDown();
    SetUp();
  }
}

// A later run opens the message again: no layout of it yet, its pictures
// already stored. The row is made with them in place, as tall as the first run
// left it, without asking its table for a reload while the table makes it.
TEST_F(DetailAdapterTest, PicturesAlreadyStoredAreUsedAsTheRowIsMade) {
  struct Case {
    const char* name;
    std::function<void(NRDataMsgRecord&)> media;
    const char* path;
  };
  const Case cases[] = {
      {"lower picture", [this](NRDataMsgRecord& r) { setPicture(r, "/size/300x120/again"); }, "/size/300x120/again"},
      {"taller picture", [this](NRDataMsgRecord& r) { setPicture(r, "/size/200x900/again"); }, "/size/200x900/again"},
      {"repost of a picture",
       [this](NRDataMsgRecord& r) {
         auto ref = message(6101, "原文带图", "carol", "卡萝尔");
         setPicture(*ref, "/size/280x150/ref-again");
         r.setRefMsgRecord(ref);
       },
       "/size/280x150/ref-again"},
  };
  std::int64_t id = 6200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto record = message(++id, std::string("又看一遍：") + c.name);
    c.media(*record);
    open(record);
    ASSERT_TRUE(waitImages());
    pumpFor(30);
    const double height = rowHeight(0);
    EXPECT_DOUBLE_EQ(height, messageCell()->contentLayout()->cellRect().size.height);
    const std::size_t fetched = pictureRequestCount(c.path);
    EXPECT_EQ(fetched, 1u);
    closePage();

    // The next run: layouts are made anew.
    NRMsgCellLayoutCache::freeInstance();
    NRMsgCellLayoutCache::sharedInstance();
    relayouts_ = 0;
    reloads_ = 0;
    open(record);
    auto cell = messageCell();
    ASSERT_TRUE(cell);
    EXPECT_EQ(relayouts_, 0);
    EXPECT_FALSE(cell->isNeedRelayout());
    EXPECT_FALSE(cell->middleImageRequestContext());
    auto view = cell->detailContentView();
    ASSERT_TRUE(cell->realImage());
    ASSERT_TRUE(view->imageThumbnailView());
    EXPECT_EQ(view->getImageThumbnail(), cell->realImage());
    EXPECT_DOUBLE_EQ(rowHeight(0), height);
    EXPECT_DOUBLE_EQ(cell->frame().size.height, height);
    pumpFor(30);
    EXPECT_EQ(relayouts_, 0);
    EXPECT_EQ(reloads_, 0);
    EXPECT_EQ(pictureRequestCount(c.path), fetched);
    TearDown();
    SetUp();
  }
}

TEST_F(DetailAdapterTest, AGifPlaysInThePicturePlace) {
  auto record = message(6001, "一张动图");
  setPicture(*record, "/size/300x300/a.gif");
  open(record);
  ASSERT_TRUE(pumpUntil([&] {
    auto cell = messageCell();
    return cell && cell->isGifImage() && cell->gifImageView() && cell->gifImageView()->isAnimating();
  }));
  auto cell = messageCell();
  EXPECT_EQ(cell->detailContentView()->gifImageView(), cell->gifImageView());
  EXPECT_EQ(cell->gifImageView()->superview(), cell->detailContentView());
  EXPECT_EQ(relayouts_, 0);
}

TEST_F(DetailAdapterTest, EveryVideoShotReloadsAndShowsItsPlayButton) {
  auto record = message(6002, "一段视频");
  setVideo(*record, "/size/320x240/video");
  open(record);
  ASSERT_TRUE(waitImages());
  pumpFor(30);
  EXPECT_EQ(relayouts_, 1);
  auto view = messageCell()->detailContentView();
  ASSERT_TRUE(view->videoThumbnailButton());
  EXPECT_EQ(view->videoThumbnailButton()->backgroundImageForState(pf::ui::kControlStateNormal),
            messageCell()->videoShot());
  bool play = false;
  for (auto& v : view->subviews()) {
    auto b = std::dynamic_pointer_cast<pf::ui::Button>(v);
    play = play || (b && b->frame().size.width == 30 && b->imageForState(pf::ui::kControlStateNormal));
  }
  EXPECT_TRUE(play);
}

TEST_F(DetailAdapterTest, ARepostFetchesTheReferencedPictureAndTheAlbumOnlyFillsItsFrame) {
  auto ref = message(6010, "原文带图", "carol", "卡萝尔");
  setPicture(*ref, "/size/300x200/ref");
  auto record = message(6011, "转发一下");
  record->setRefMsgRecord(ref);
  open(record);
  ASSERT_TRUE(waitImages());
  EXPECT_EQ(pictureRequestCount("/size/300x200/ref"), 1u);
  EXPECT_TRUE(messageCell()->detailContentView()->imageThumbnailView());

  TearDown();
  SetUp();
  auto album = message(6012, "分享相册");
  setPicture(*album, "/size/100x60/album");
  auto share = std::make_shared<NRDataShareInfo>();
  share->setTagNo(1);
  share->setShareAccId(std::string("carol"));
  album->setShareInfo(share);
  open(album);
  ASSERT_TRUE(waitImages());
  pumpFor(30);
  EXPECT_EQ(relayouts_, 0);
  auto view = messageCell()->detailContentView();
  EXPECT_FALSE(view->imageThumbnailView());
  EXPECT_EQ(view->albumThumbnailView()->image(), messageCell()->realImage());
}

TEST_F(DetailAdapterTest, CommentRowsUseOneTextTypeForHeightsAndCells) {
  scriptComments(CommandReply::answer(commentPage(comments(7100, 4), false)));
  auto record = message(7000, "有四条评论的消息");
  open(record);  // only the message is known: the list refreshes
  ASSERT_TRUE(pumpUntil([&] { return page_->timelineView()->numberOfRowsInSection(0) == 5; }));
  ASSERT_EQ(threadRequests().size(), 1u);
  EXPECT_EQ(threadRequests()[0].body->int32("pageSize"), 10);
  for (long row = 1; row <= 4; ++row) {
    auto cell = std::dynamic_pointer_cast<NRCommentCell>(page_->timelineView()->cellForRowAtIndexPath({0, row}));
    ASSERT_TRUE(cell) << row;
    EXPECT_EQ(cell->contentLayout()->textType(), NRMsgTextTypeComment) << row;
    auto cached = adapter_->layoutCache()->cellLayoutForMsgId(cell->contentLayout()->dataMsgRecord()->msgId());
    EXPECT_EQ(cached, cell->contentLayout()) << row;
    EXPECT_DOUBLE_EQ(rowHeight(row), cell->contentLayout()->cellRect().size.height) << row;
  }
  // A text-size rebuild keeps the type.
  adapter_->refreshLayoutCache();
  EXPECT_TRUE(adapter_->layoutRenew());
  for (auto& layout : adapter_->layoutCache()->layoutEnumerator()) EXPECT_EQ(layout->textType(), NRMsgTextTypeComment);
  // Rows past the list are blank comment cells.
  auto blank = adapter_->cellForComment(*page_->timelineView(), 99);
  ASSERT_TRUE(std::dynamic_pointer_cast<NRCommentCell>(blank));
  EXPECT_FALSE(std::static_pointer_cast<NRCommentCell>(blank)->contentLayout());
}

TEST_F(DetailAdapterTest, FarRowsOfALongListReadStoredHeights) {
  std::vector<WireMessage> all = comments(9000, 200);
  scriptComments(CommandReply::answer(commentPage({all.begin(), all.begin() + 10}, true)));
  auto record = message(8000, "很多评论");
  open(record);
  ASSERT_TRUE(pumpUntil([&] { return page_->timelineView()->numberOfRowsInSection(0) == 11; }));
  for (int from = 10; from < 200; from += 30) {
    const int n = std::min(30, 200 - from);
    scriptComments(CommandReply::answer(commentPage({all.begin() + from, all.begin() + from + n}, from + n < 200)));
    NRLogicService::shareService()->msgCmtListManagerLoadData(30, record);
    ASSERT_TRUE(pumpUntil([&] { return page_->timelineView()->numberOfRowsInSection(0) == 1 + from + n; }));
  }
  EXPECT_LE(adapter_->layoutCache()->count(), 90u);
  // Every row has a real height, the far ones from the stored heights.
  for (unsigned row = 1; row <= 200; ++row) EXPECT_GT(adapter_->getCellHeightWithIndex(row), 0) << row;
  EXPECT_LE(adapter_->layoutCache()->count(), 90u);
}

}  // namespace
}  // namespace timeline_ui_test
