/*
 * These tests cover the buttons laid over tappable runs of styled text. buttonsForLayoutFrame()
 * walks a laid out frame and makes a button for each link, topic or mention run, copying the run's
 * value and GUID. A button smaller than the minimum hit size grows around its centre, and its
 * insets keep track of the original box, which is also where the highlight is drawn. Buttons with
 * the same GUID pass highlight changes to each other through the default notification center, so
 * pieces of a wrapped link light up together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "StyledTextFixture.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/TextLayouter.h"
#include "richtext/NRAttributedElement.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRElementButton.h"

namespace {

using pf::gfx::Rect;
using pf::gfx::Size;
using styled_test::element;

std::shared_ptr<NRElementButton> buttonWithGuid(const char* guid) {
  auto b = NRElementButton::initWithFrame({0, 0, 40, 20});
  // A null argument leaves the GUID unset, which is different from setting an empty one.
  if (guid) b->setGuid(std::string(guid));
  return b;
}

TEST(ElementButtonTest, SmallFramesGrowAboutTheirCentreToTheMinimumHitSize) {
  struct Case {
    Rect frame;
    Size minimum;
    pf::gfx::EdgeInsets insets;
    Rect grown;
  };
  // In the first row the width lacks 25 - 20 = 5 and the height 25 - 14 = 11, so the insets are
  // 2.5 at the sides and 5.5 above and below. The origin moves from (100, 50) to (97.5, 44.5). In
  // the second row only the height is short, so x and width stay.
  const Case cases[] = {
      {{100, 50, 20, 14}, {25, 25}, {5.5, 2.5, 5.5, 2.5}, {97.5, 44.5, 25, 25}},
      {{0, 0, 40, 18}, {25, 25}, {3.5, 0, 3.5, 0}, {0, -3.5, 40, 25}},
      {{10, 10, 30, 30}, {25, 25}, {0, 0, 0, 0}, {10, 10, 30, 30}},
  };
  for (const Case& c : cases) {
    auto b = NRElementButton::initWithFrame(c.frame);
    b->setMinimumHitSize(c.minimum);
    EXPECT_EQ(b->contentEdgeInsets(), c.insets);
    EXPECT_EQ(b->frame(), c.grown);
    EXPECT_EQ(b->bounds(), Rect(0, 0, c.grown.size.width, c.grown.size.height));
    // The content rectangle is the run's own box.
    EXPECT_EQ(b->contentRect(), Rect(c.insets.left, c.insets.top, c.frame.size.width, c.frame.size.height));
  }
}

TEST(ElementButtonTest, NewFrameIsFittedAgainAndEmptyFrameIsLeftAlone) {
  auto b = NRElementButton::initWithFrame({0, 0, 50, 30});
  b->setMinimumHitSize({25, 25});
  EXPECT_EQ(b->contentEdgeInsets(), pf::gfx::EdgeInsets{});
  b->setFrame({10, 10, 20, 14});
  // The minimum is remembered, so a new frame is fitted without setting it again: 10 - 2.5 = 7.5
  // and 10 - 5.5 = 4.5.
  EXPECT_EQ(b->frame(), Rect(7.5, 4.5, 25, 25));
  EXPECT_EQ(b->contentEdgeInsets(), (pf::gfx::EdgeInsets{5.5, 2.5, 5.5, 2.5}));
  b->setFrame({10, 10, 60, 30});
  // A frame that is large enough must clear the earlier insets, or the content rectangle would
  // stay shrunk.
  EXPECT_EQ(b->contentEdgeInsets(), pf::gfx::EdgeInsets{});
  b->setFrame({5, 5, 0, 0});
  // An empty frame is not grown to 25 by 25, so a button without a box gets no tappable area.
  EXPECT_EQ(b->frame(), Rect(5, 5, 0, 0));
  EXPECT_TRUE(b->isUserInteractionEnabled());
  EXPECT_TRUE(b->isEnabled());
  EXPECT_FALSE(b->isOpaque());
}

TEST(ElementButtonTest, RunFramesAreRoundedXDownYUp) {
  // Horizontal values go down and vertical ones up: 10.6 becomes 10 and 40.4 becomes 40, while 3.2
  // becomes 4 and 17.5 becomes 18.
  EXPECT_EQ(NRElementButton::roundedRunFrame({10.6, 3.2, 40.4, 17.5}), Rect(10, 4, 40, 18));
  EXPECT_EQ(NRElementButton::roundedRunFrame({0, 0, 12.49, 0.5}), Rect(0, 0, 12, 1));
}

TEST(ElementButtonTest, HighlightSpreadsToButtonsOfTheSameGuid) {
  auto a = buttonWithGuid("G1"), b = buttonWithGuid("G1"), other = buttonWithGuid("G2"), none = buttonWithGuid(nullptr);

  std::vector<pf::core::Notification> seen;
  // Only the address of this variable matters. It identifies the observer when it is added and
  // removed.
  int owner = 0;
  auto& center = pf::core::NotificationCenter::defaultCenter();
  center.addObserver(&owner, NRElementButton::kDidHighlightNotification,
                     [&](const pf::core::Notification& n) { seen.push_back(n); });

  a->setHighlighted(true);
  EXPECT_TRUE(a->isHighlighted());
  EXPECT_TRUE(b->isHighlighted());
  EXPECT_FALSE(other->isHighlighted());
  EXPECT_FALSE(none->isHighlighted());
  // The follower asks for one redraw when it takes over the state, while a button of another GUID
  // asks for none.
  EXPECT_EQ(b->displayRequests(), 1u);
  EXPECT_EQ(other->displayRequests(), 0u);

  // One notification: the follower takes the state without posting again.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].object.objectAs<NRElementButton>(), a);
  EXPECT_EQ(seen[0].userInfo[NRElementButton::kHighlightedKey], pf::core::Value(true));
  EXPECT_EQ(seen[0].userInfo[NRElementButton::kGUIDKey], pf::core::Value("G1"));

  // A follower can lead as well: switching b off also switches off a, with one more notification.
  b->setHighlighted(false);
  EXPECT_FALSE(a->isHighlighted());
  EXPECT_EQ(seen.size(), 2u);

  // Without a GUID nothing is posted.
  none->setHighlighted(true);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(a->isHighlighted());
  center.removeObserver(&owner);
}

TEST(ElementButtonTest, ReleasedButtonStopsObserving) {
  auto a = buttonWithGuid("G3");
  {
    // This button is released at the end of the block, and its observer registration has to end
    // with it.
    auto gone = buttonWithGuid("G3");
  }
  a->setHighlighted(true);  // must not reach the released button
  EXPECT_TRUE(a->isHighlighted());
}

TEST(ElementButtonTest, DrawsAGreyRoundedBoxOnlyWhenHighlighted) {
  auto b = NRElementButton::initWithFrame({0, 0, 20, 14});
  b->setMinimumHitSize({25, 25});
  // The bitmap has the size of the grown button, 25 by 25, so the margin around the 20 by 14
  // content box can be checked too.
  auto ctx = pf::gfx::BitmapContext::create(25, 25);
  b->drawRect(*ctx);
  EXPECT_EQ(ctx->pixelColor(12, 12).a, 0);

  b->setHighlighted(true);
  b->drawRect(*ctx);
  pf::gfx::Color inside = ctx->pixelColor(12, 12);
  EXPECT_NEAR(inside.a, 0.4, 0.01);
  // Red at 0.73 is higher than the alpha of 0.4, so the colour is read back without premultiplied
  // alpha.
  EXPECT_NEAR(inside.r, 0.73, 0.02);
  // Outside the content rectangle (2.5, 5.5, 20, 14): nothing.
  EXPECT_EQ(ctx->pixelColor(12, 2).a, 0);
  EXPECT_EQ(ctx->pixelColor(1, 12).a, 0);
  // The corner is rounded.
  EXPECT_EQ(ctx->pixelColor(2, 5).a, 0);
}

class ButtonsForFrameTest : public ::testing::Test {
 protected:
  // The height of 1000 leaves ample room, so the width decides where the lines break.
  std::shared_ptr<pf::gfx::TextFrame> layout(const NRElementList& elements, double width) {
    auto s = NRTag::initWithElementArray(&elements, 1);
    return pf::gfx::TextLayouter(s).layoutFrame({0, 0, width, 1000});
  }
};

TEST_F(ButtonsForFrameTest, OneButtonPerTapRunWithItsValueGuidAndTag) {
  NRElementList elements{element(NRElementTypeText, "看"), element(NRElementTypeLink, "http://pl.example/A1"),
                         element(NRElementTypeText, "和"), element(NRElementTypeTopic, "#话题#"),
                         element(NRElementTypeMention, "小明", "Abc")};
  auto frame = layout(elements, 1000);
  auto buttons = NRElementButton::buttonsForLayoutFrame(*frame);
  ASSERT_EQ(buttons.size(), 3u);

  // Positions count characters, not UTF-8 bytes. The first text takes 1, the link 20 and the next
  // text 1, so the topic starts at 22. The topic has 4 characters, which puts the mention at 26.
  const std::size_t linkStart = 1, topicStart = linkStart + 20 + 1, userStart = topicStart + 4;
  struct Expected {
    NRElementButtonKind kind;
    std::size_t start;
  };
  const Expected expected[] = {
      {NRElementButtonKind::Link, linkStart}, {NRElementButtonKind::Topic, topicStart}, {NRElementButtonKind::User, userStart}};
  auto s = frame->attributedString();
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& b = buttons[i];
    EXPECT_EQ(b->kind(), expected[i].kind);
    // The tag holds the index where the run starts in the string, which links a button back to its
    // text.
    EXPECT_EQ(b->tag(), static_cast<std::int64_t>(expected[i].start));
    EXPECT_EQ(b->minimumHitSize(), (Size{25, 25}));
    EXPECT_EQ(b->guid(), *s->attributesAt(expected[i].start)->value(kNRGUIDAttribute).string());
    // Over the run's own box.
    const pf::gfx::GlyphRun* run = nullptr;
    // The width of 1000 keeps the text on one line, so searching the first line is enough.
    for (const auto& r : frame->lines()[0].runs)
      if (r.stringRange.location == expected[i].start) run = &r;
    ASSERT_NE(run, nullptr);
    Rect box = NRElementButton::roundedRunFrame(run->frame);
    // Growing to the hit size moves the origin but not the centre, so the centres are compared,
    // with a small tolerance for rounding.
    EXPECT_NEAR(b->frame().midX(), box.midX(), 1e-9);
    EXPECT_NEAR(b->frame().midY(), box.midY(), 1e-9);
  }
  EXPECT_EQ(buttons[0]->url(), "http://pl.example/A1");
  EXPECT_EQ(buttons[1]->topicString(), "#话题#");
  // The mention is shown as a nickname, but the button carries the id given as the third argument.
  EXPECT_EQ(buttons[2]->peltoId(), "Abc");

  // Only the kinds someone handles get buttons.
  NRElementButtonKinds topicsOnly{false, true, false};
  auto only = NRElementButton::buttonsForLayoutFrame(*frame, topicsOnly);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0]->kind(), NRElementButtonKind::Topic);
}

TEST_F(ButtonsForFrameTest, WrappedLinkButtonsHighlightTogether) {
  NRElementList elements{element(NRElementTypeLink, "http://pl.example/Abcdefghij0123456789"),
                         element(NRElementTypeLink, "http://pl.example/Zz")};
  // The narrow width breaks the first link over several lines. Each piece is a run of its own and
  // gets its own button.
  auto frame = layout(elements, 120);
  auto buttons = NRElementButton::buttonsForLayoutFrame(*frame);
  ASSERT_GE(buttons.size(), 3u);
  std::vector<std::shared_ptr<NRElementButton>> first, second;
  for (const auto& b : buttons) (b->url() == "http://pl.example/Zz" ? second : first).push_back(b);
  ASSERT_GE(first.size(), 2u);
  ASSERT_FALSE(second.empty());
  for (const auto& b : first) EXPECT_EQ(b->guid(), first[0]->guid());
  // The GUID belongs to the element and not to the kind, so two neighbouring links do not
  // highlight each other.
  EXPECT_NE(second[0]->guid(), first[0]->guid());

  // The last piece is pressed to show that the highlight also reaches the pieces before it.
  first.back()->setHighlighted(true);
  for (const auto& b : first) EXPECT_TRUE(b->isHighlighted());
  for (const auto& b : second) EXPECT_FALSE(b->isHighlighted());
}

TEST_F(ButtonsForFrameTest, RunWithLinkAndTopicGetsOnlyALinkButton) {
  // One run carries both attributes here. The link takes precedence, and the topic text is not
  // copied to the button, so a tap has a single meaning.
  NRAttributedElement run;
  run.setText(std::string("两者"));
  run.setLink(std::string("http://pl.example/B"));
  run.setTopic(std::string("#两者#"));
  auto s = std::make_shared<pf::gfx::AttributedString>(run.attributedString());
  auto frame = pf::gfx::TextLayouter(s).layoutFrame({0, 0, 500, 100});
  auto buttons = NRElementButton::buttonsForLayoutFrame(*frame);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->kind(), NRElementButtonKind::Link);
  EXPECT_FALSE(buttons[0]->topicString());
}

}  // namespace
