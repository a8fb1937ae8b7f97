// The account row: geometry and texts with and without the follower line, the
// cut of a long nickname, the verified badge, the relation text, the
// selection tint, and faces from the picture server (a late face of the
// account shown before a reuse is dropped).
#include "ProfileTestHelpers.h"
#include "../timeline_ui/TimelineUiTestSupport.h"

#include "foundation/AccountRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/Format.h"
#include "pf/gfx/ImageCache.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "profiles_accounts/NRFriendInfoCell.h"

namespace {

using pf::gfx::Rect;

// Without a face argument the account has no face address; tests that load pictures pass one from
// the picture server.
std::shared_ptr<NRDataSimpleAccount> account(const std::string& id, const std::string& nick, std::int8_t vip = 0,
                                             std::int32_t followers = 0, std::optional<std::string> face = {}) {
  auto a = std::make_shared<NRDataSimpleAccount>();
  a->setAccountId(id);
  a->setNickName(nick);
  a->setIsVIP(vip);
  a->setFollowerAmount(followers);
  a->setFaceUrl(std::move(face));
  return a;
}

using profiles_helpers::expectRect;

class AccountCellTest : public timeline_ui_test::TimelineUiFixture {};

TEST_F(AccountCellTest, LaysOutItsLinesByTheFollowerFlag) {
  // Forty wide letters exceed 220 points in the bold 18 font, which the last check of this test
  // confirms.
  const std::string longNick(40, 'W');
  struct Case {
    const char* name;
    std::string nick;
    bool showFans;
    std::int8_t vip;
  };
  const std::vector<Case> cases = {
      {"short nickname with follower line", "小明", true, 1},
      {"long nickname is cut at 220", longNick, true, 0},
      {"search result: id on the second line", "小明", false, 0},
  };
  const auto bundle = pf::core::Bundle::mainBundle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cell = NRFriendInfoCell::initWithAccount(account("xiaoming", c.nick, c.vip, 1234), c.showFans, "NRFriendCell");
    EXPECT_EQ(cell->reuseIdentifier(), "NRFriendCell");
    expectRect(cell->bounds(), Rect(0, 0, 480, 80));
    expectRect(cell->faceIconView()->frame(), Rect(15, 15, 50, 50));
    // The badge sits over the face's lower right corner: the face ends at 65, the badge runs from
    // 53 to 69 and so sticks out by 4 both ways.
    expectRect(cell->vipIconView()->frame(), Rect(53, 53, 16, 16));
    EXPECT_EQ(cell->vipIconView()->isHidden(), c.vip == 0);
    EXPECT_EQ(cell->nickName()->text(), c.nick);
    EXPECT_EQ(cell->accountId()->text(), "@xiaoming");
    const double natural = pf::gfx::sizeWithFont(c.nick, *pf::gfx::Font::boldSystemFont(18)).width;
    // The expected width is measured, not fixed: a short name keeps its natural width, a longer
    // one is measured again as cut with its ellipsis, which may come out below 220.
    const double n = natural <= 220 ? natural
                                    : pf::gfx::sizeWithFont(c.nick, *pf::gfx::Font::boldSystemFont(18),
                                                            pf::gfx::Size{220, 1}, pf::gfx::LineBreakMode::TruncateTail)
                                          .width;
    EXPECT_LE(n, 220);
    expectRect(cell->nickName()->frame(), Rect(80, 15, n, 20));
    EXPECT_EQ(cell->nickName()->lineBreakMode(), pf::gfx::LineBreakMode::TruncateTail);
    const double d = pf::gfx::sizeWithFont("@xiaoming", *pf::gfx::Font::systemFont(18)).width;
    if (c.showFans) {
      EXPECT_FALSE(cell->fansInfo()->isHidden());
      // The id follows the nickname at a gap of 12, so its place depends on the cut: a name
      // filling all 220 would put it at 80 + 220 + 12 = 312.
      expectRect(cell->accountId()->frame(), Rect(80 + n + 12, 15, d, 20));
      EXPECT_EQ(cell->fansInfo()->text(), pf::core::format(bundle->localizedStringForKey("format_follower"), 1234));
    } else {
      EXPECT_TRUE(cell->fansInfo()->isHidden());
      // Without the follower line the id takes over that line's frame. The follower label keeps
      // the same frame but is hidden, so the two never show on top of each other.
      expectRect(cell->accountId()->frame(), Rect(80, 46, 320, 20));
    }
    expectRect(cell->fansInfo()->frame(), Rect(80, 46, 320, 20));
    // Spans the row's full height and ends 10 short of the right edge of 480.
    expectRect(cell->relation()->frame(), Rect(0, 0, 470, 80));
    EXPECT_EQ(cell->relation()->text(), "");
    cell->setRelationType("同城");
    EXPECT_EQ(cell->relation()->text(), "同城");
  }
  // A long nickname really is cut: its label is narrower than its text.
  auto cut = NRFriendInfoCell::initWithAccount(account("a", longNick), true, "NRFriendCell");
  EXPECT_LT(cut->nickName()->frame().size.width,
            pf::gfx::sizeWithFont(longNick, *pf::gfx::Font::boldSystemFont(18)).width);
}

TEST_F(AccountCellTest, EmptyRowShowsNothingAndOnlySelectionTints) {
  auto empty = NRFriendInfoCell::initDefaultWithStyle(true, "NRFriendCell");
  EXPECT_FALSE(empty->faceIconView());
  EXPECT_FALSE(empty->nickName());
  EXPECT_FALSE(empty->simpleAccount());
  // A cell with no background colour counts as clear, so the states can be compared whether or not
  // a colour was ever set.
  auto tint = [&] { return empty->backgroundColor().value_or(pf::gfx::Color::clear()); };
  const auto before = tint();
  empty->setHighlighted(true);
  EXPECT_EQ(tint(), before);
  empty->setSelected(true);
  // Selection lays black at 6 percent over the row; the alpha is compared with a tolerance because
  // it is a fraction.
  EXPECT_NEAR(tint().a, 0.06, 1e-9);
  EXPECT_EQ(tint().r, 0);
  empty->setSelected(false);
  EXPECT_EQ(tint().a, 0);
}

TEST_F(AccountCellTest, ReuseReplacesTheViewsAndKeepsTheFollowerFlag) {
  auto cell = NRFriendInfoCell::initWithAccount(account("one", "一号", 1), false, "NRFriendInfoCell");
  // Holding the old view keeps it alive, so the new one cannot get the same address and the
  // comparison below means something.
  auto oldFace = cell->faceIconView();
  cell->setRelationType("同城");
  // resetData takes no follower flag, so the false given at creation has to carry over. The
  // relation text does not: it is empty again and must be set after each reuse.
  cell->resetData(account("two", "二号", 0));
  EXPECT_NE(cell->faceIconView(), oldFace);
  EXPECT_FALSE(oldFace->superview());
  EXPECT_EQ(cell->accountId()->text(), "@two");
  EXPECT_TRUE(cell->vipIconView()->isHidden());
  EXPECT_EQ(cell->relation()->text(), "");
  EXPECT_TRUE(cell->fansInfo()->isHidden());
  expectRect(cell->accountId()->frame(), Rect(80, 46, 320, 20));
}

TEST_F(AccountCellTest, LoadsItsFaceAndDropsALateFaceAfterReuse) {
  const auto defaultFace = pf::gfx::imageNamed("defaultface.png");
  // A face that arrives normally is shown.
  auto plain = NRFriendInfoCell::initWithAccount(account("alice", "爱丽丝", 0, 1, pictureUrl("/face/alice")), true,
                                                 "NRFriendCell");
  // Making the cell does not fetch anything yet; the default face stays until loadFaceImage is
  // called and the picture has come in.
  EXPECT_EQ(plain->faceIconView()->image(), defaultFace);
  plain->loadFaceImage();
  ASSERT_TRUE(pumpUntil([&] { return plain->faceIconView()->image() != defaultFace; }));

  // A face that is still on its way when the cell is reused for an account
  // without a cached face stays away.
  auto cell = NRFriendInfoCell::initWithAccount(account("slow", "慢", 0, 1, pictureUrl("/held/face-slow")), true,
                                                "NRFriendCell");
  cell->loadFaceImage();
  // Waits until the request has reached the server, so the reuse below really happens while the
  // first face is on its way.
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/held/") == 1; }));
  cell->resetData(account("other", "另一个", 0, 1, pictureUrl("/held/face-other")));
  EXPECT_EQ(cell->faceIconView()->image(), defaultFace);
  advance(6);
  // Gives the late face time to arrive. Without this wait the next check would pass merely because
  // nothing had come yet.
  pumpFor(300);
  EXPECT_EQ(cell->faceIconView()->image(), defaultFace);

  // The new account's own face is shown once it arrives.
  cell->loadFaceImage();
  // The count covers both held addresses, so 2 means that the new account's face has now been
  // asked for as well.
  ASSERT_TRUE(pumpUntil([&] { return pictureRequestCount("/held/") == 2; }));
  advance(6);
  ASSERT_TRUE(pumpUntil([&] { return cell->faceIconView()->image() != defaultFace; }));
  // A later reuse shows the cached face at once.
  cell->resetData(account("alice", "爱丽丝", 0, 1, pictureUrl("/face/alice")));
  // No load and no waiting come before this check: the face was fetched for the first cell of this
  // test, so that part must run first.
  EXPECT_NE(cell->faceIconView()->image(), defaultFace);
}

}  // namespace
