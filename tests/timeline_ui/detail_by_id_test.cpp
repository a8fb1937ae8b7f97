// The message detail page opened by id (a push banner, a link, a mention)
// while the service is away: the page offers a reload, and its tap or a turn
// asks for the message again once the service is back.

#include "DetailTestSupport.h"
#include "app_shell/NRTipsView.h"
#include "app_shell/YLNavigationCtrView.h"
#include "pf/ui/Label.h"
#include "app_shell_ui/NRRightSideView.h"
#include "pf/ui/Button.h"
#include "timeline_ui/NRBasePageView.h"
#include "timeline_ui/NRMsgDetailView.h"

namespace timeline_ui_test {
namespace {

using pf::gfx::Point;

class DetailByIdTest : public DetailFixture {
 protected:
  // Walks from the root view to the top of the right side's stack and gives null as soon as a link
  // is absent, or when the top view is another kind of page.
  std::shared_ptr<NRMsgDetailView> shownDetail() {
    auto right = major_ ? major_->existingRightSide() : nullptr;
    auto stack = right ? right->navigationView() : nullptr;
    return stack ? std::dynamic_pointer_cast<NRMsgDetailView>(stack->topView()) : nullptr;
  }
  // A running total of the asks made so far, so the tests note it before a step and compare
  // afterwards.
  std::size_t infoAsks() { return commandsNamed("getMsgInfo").size(); }
  std::string tipText() { return NRTipsView::shareInstance()->labelInfo()->text(); }
};

TEST_F(DetailByIdTest, AMessageThatCouldNotBeHadLoadsWithTheReloadOrATurn) {
  WireMessage m;
  m.id = 5300;
  m.author = "dave";
  m.content = "服务回来后打开";
  struct Case {
    const char* name;
    // Gets the page when it is called, since the page does not exist yet when the table of cases
    // is built.
    std::function<void(const std::shared_ptr<NRMsgDetailView>&)> retry;
  };
  const Case cases[] = {
      {"a tap on the reload",
       [&](const std::shared_ptr<NRMsgDetailView>& page) {
         auto b = page->recordReloadButton();
         // The middle of the button's own bounds, converted with a null view to window
         // coordinates, where the tap is made.
         touches_->tap(b->convertPointToView(Point{b->bounds().midX(), b->bounds().midY()}, nullptr));
       }},
      {"a turn",
       [](const std::shared_ptr<NRMsgDetailView>&) {
         // ASSERT leaves only this lambda on failure; the test itself goes on to its wait for the
         // record.
         ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startRoot(pf::ui::kOrientationPortrait);
    // Set before the page is pushed, because opening by id is what sends the first ask.
    setInfo(CommandReply::dropped());
    major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(m.id, true, false);
    settle();
    auto page = shownDetail();
    ASSERT_TRUE(page);
    ASSERT_TRUE(pumpUntil([&] { return page->recordReloadButton() != nullptr; })) << "the failure offers a reload";
    EXPECT_TRUE(page->recordReloadButton()->superview()) << "the reload is on the page";
    EXPECT_FALSE(page->msgRecord());
    // Counted once the failure has arrived. If the page asked again by itself, the load further
    // down would prove nothing about the tap or the turn.
    const std::size_t asked = infoAsks();
    pumpFor(100);
    EXPECT_EQ(infoAsks(), asked) << "nothing is asked by itself";

    // The service comes back only now, so the retry is the first ask that can succeed.
    setInfo(CommandReply::answer(infoAnswer(m, 0)));
    c.retry(page);
    ASSERT_TRUE(pumpUntil([&] { return page->msgRecord() != nullptr; }));
    EXPECT_EQ(page->msgRecord()->msgId(), m.id);
    EXPECT_TRUE(page->pageView()) << "the comment list comes with the message";
    EXPECT_FALSE(page->recordReloadButton());
    // The same page object fills itself; no second page is pushed over it.
    EXPECT_EQ(shownDetail(), page);

    // Each case takes its whole window down by hand so that startRoot can build a new one. The
    // root controller is detached while window_ still exists, and the last line undoes the turn of
    // the second case.
    if (major_) major_->releaseMembers();
    pf::ui::ViewController::setRootViewController(window_, nullptr);
    major_.reset();
    nav_.reset();
    window_.reset();
    touches_.reset();
    pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationPortrait, 0);
  }
}

// A message the service says is deleted is not offered again.
TEST_F(DetailByIdTest, ADeletedMessageOffersNoReload) {
  WireMessage m;
  m.id = 5301;
  m.author = "dave";
  m.content = "已删除";
  startRoot(pf::ui::kOrientationPortrait);
  // Here an answer does arrive, with code 3 where the other test passes 0, so the page learns the
  // message is gone rather than failing to reach the service.
  setInfo(CommandReply::answer(infoAnswer(m, 3)));
  major_->rightSideProtocol()->rightSideViewPushMsgDetailViewByMsgId(m.id, true, false);
  settle();
  auto page = shownDetail();
  ASSERT_TRUE(page);
  // Waiting for the tip shows the answer was handled; checked earlier, the button would be absent
  // merely because nothing had come yet.
  ASSERT_TRUE(pumpUntil([&] { return NRTipsView::shareInstance()->isShown() && tipText() == "该消息已被删除"; }));
  EXPECT_FALSE(page->recordReloadButton());
  const std::size_t asked = infoAsks();
  // The same turn that fetches the message in the other test must send nothing here.
  ASSERT_TRUE(pf::ui::ViewController::rotateToInterfaceOrientation(pf::ui::kOrientationLandscapeLeft, 0));
  pumpFor(100);
  EXPECT_EQ(infoAsks(), asked);
}

}  // namespace
}  // namespace timeline_ui_test
