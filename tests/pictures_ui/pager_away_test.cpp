// The original-picture pager opened while the picture server was away: the
// pictures that failed try again when they are turned to once it is back.

#include <atomic>

#include "PagerTestSupport.h"
#include "pictures_ui/NRScrollImageView.h"

namespace pager_test {
namespace {

class PagerAwayTest : public PagerFixture {
 protected:
  void SetUp() override {
    PagerFixture::SetUp();
    // Requests are answered on the server's handler thread, so the outage is switched by the flag
    // and the handler stays installed. Paths without /pics/ are served even while it is on.
    pictures_.setHandler([this](const nrtest::HttpRequestRecord& r) {
      if (away_ && r.path().find("/pics/") != std::string::npos) return nrtest::HttpReply::withStatus(503);
      return rawPicture(r);
    });
  }
  bool failedAt(int index) {
    auto page = pager_->pageAt(index);
    return page && page->showsLoadFailure();
  }
  // A page that is not live counts as not loaded, so a wait on this goes on until the page exists
  // and holds its picture.
  bool loadedAt(int index) {
    auto page = pager_->pageAt(index);
    return page && page->loadFinish() && page->isLoadImageSuccess();
  }

  std::atomic<bool> away_{false};
};

TEST_F(PagerAwayTest, APictureThatFailedLoadsWhenTurnedToOnceTheServerIsBack) {
  startRoot(pf::ui::kOrientationPortrait);
  fill(3);
  away_ = true;
  open(0);
  advance(0.6);
  settle();
  // Both failures must be in before the flag drops; otherwise page 1 could load at its first try
  // and the swipe would prove no retry.
  ASSERT_TRUE(pumpUntil([&] { return failedAt(0) && failedAt(1); })) << "the shown page and the next fail";
  away_ = false;

  struct Case {
    const char* name;
    bool forward;
    int page;
  };
  // The order matters: the swipe back starts from page 1, where the first case ended.
  for (const Case& c : {Case{"a swipe on to the next picture", true, 1}, Case{"a swipe back", false, 0}}) {
    SCOPED_TRACE(c.name);
    swipe(c.forward);
    ASSERT_EQ(pager_->curDisplayIndex(), c.page);
    ASSERT_TRUE(pumpUntil([&] { return loadedAt(c.page); })) << "the failure picture stays";
  }
}

}  // namespace
}  // namespace pager_test
