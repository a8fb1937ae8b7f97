// The detail page's keep star follows what the favourites know of the
// message, whichever way the page was opened: a row of the home list, an
// opener that says nothing of favourites (topics, profiles, @我 and the
// others), a link by id. A tap on a filled star takes the message out.
#include "DetailPageFixture.h"
#include "logic/NRCollectionManager.h"

namespace timeline_ui_test {
namespace {

class DetailKeptStarTest : public DetailPageTest {
 protected:
  void SetUp() override {
    DetailPageTest::SetUp();
    previous_ = NRCollectionManager::setSharedManager(std::make_shared<NRCollectionManager>());
  }
  void TearDown() override {
    DetailPageTest::TearDown();
    NRCollectionManager::setSharedManager(previous_);
  }
  // The first page of the favourites: the messages with these ids.
  AnswerPacket keptPage(const std::vector<WireMessage>& kept) {
    AnswerPacket answer = pageOf(kept, {}, 0);
    answer.body().set("tNum", static_cast<std::int32_t>(kept.size()));
    return answer;
  }
  bool starFilled(const std::shared_ptr<NRMsgDetailView>& page) {
    return page->isKept() &&
           page->keepButton()->imageForState(pf::ui::kControlStateNormal) == pf::gfx::imageNamed("img_detail_kept.png");
  }
  std::shared_ptr<NRCollectionManager> previous_;
};

TEST_F(DetailKeptStarTest, AKeptMessageShowsAFilledStarWhereverItIsOpenedFrom) {
  WireMessage kept;
  kept.id = 7100;
  kept.author = "bob";
  kept.content = "早已收藏的一条";
  WireMessage other;
  other.id = 7101;
  other.author = "carol";
  other.content = "没有收藏的一条";
  // The favourites were never loaded in this run: the page asks for their
  // first page, which holds the kept message.
  scriptCommand("getKeptMsg", CommandReply::answer(keptPage({kept})));
  startWithHome(pf::ui::kOrientationPortrait, {kept, other}, {});

  struct Opener {
    const char* name;
    std::int64_t id;
    bool filled;
    std::function<void()> open;
  };
  const Opener openers[] = {
      {"the home list's row", kept.id, true, [&] { tapHomeRow(0); }},
      {"the home list's row of a message not kept", other.id, false, [&] { tapHomeRow(1); }},
      {"an opener that says nothing of favourites", kept.id, true,
       [&] {
         major_->rightSideProtocol()->rightSideViewPushMsgDetailView(message(kept.id, kept.content), true, false,
                                                                     false, true);
       }},
      {"a link by id", kept.id, true,
       [&] {
         setInfo(CommandReply::answer(infoAnswer(kept, 0)));
         major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(kept.id, true, false);
       }},
  };
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.name);
    o.open();
    settle();
    advance(1);
    settle();
    auto page = detailPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return page->msgRecord() && page->keepButton(); }));
    ASSERT_EQ(page->msgRecord()->msgId(), o.id);
    if (o.filled) {
      EXPECT_TRUE(pumpUntil([&] { return starFilled(page); })) << "the star is empty";
    } else {
      pumpFor(100);
      EXPECT_FALSE(page->isKept());
    }
    major_->rightSideProtocol()->rightSideViewClose();
    settle();
    advance(1);
  }
  EXPECT_EQ(commandsNamed("getKeptMsg").size(), 1u) << "the first page is asked once";

  // A tap on the filled star takes the message out, and the next opening
  // shows the star empty.
  tapHomeRow(0);
  advance(1);
  settle();
  auto page = detailPage();
  ASSERT_TRUE(page);
  ASSERT_TRUE(pumpUntil([&] { return starFilled(page); }));
  tap(page->keepButton());
  ASSERT_TRUE(pumpUntil([&] { return !page->isKept(); }));
  EXPECT_TRUE(pumpUntil([&] { return tipText() == "已取消收藏"; })) << tipText();
  auto keeps = commandsNamed("keepMsg");
  ASSERT_EQ(keeps.size(), 1u);
  EXPECT_EQ(keeps[0].body->int8("keepType"), 1) << "an un-keep";
  major_->rightSideProtocol()->rightSideViewClose();
  settle();
  advance(1);
  tapHomeRow(0);
  advance(1);
  settle();
  page = detailPage();
  ASSERT_TRUE(page);
  pumpFor(100);
  EXPECT_FALSE(page->isKept());
  EXPECT_EQ(page->keepButton()->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed("img_detail_unkeep.png"));
}

}  // namespace
}  // namespace timeline_ui_test
