/*
 * Lays out short texts with links, topics and mentions, shows them in a CTFrameView inside a
 * window, and checks the buttons put over the tappable runs: which appear, where they sit, how
 * they highlight and what a tap tells the delegate. The fixture installs a virtual clock and
 * resets the shared application around a key window; a test then builds a frame, shows it, hands
 * over a Page and taps through the window. The view owns neither the frame nor the Page, so a test
 * must hold both in locals while it expects buttons, drawing or taps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "StyledTextFixture.h"
#include "pf/core/Clock.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/TextLayouter.h"
#include "pf/ui/Application.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "richtext/CTFrameView.h"
#include "richtext/NRAttributedElement.h"
#include "richtext/NRAttributedString.h"
#include "richtext/NRElementButton.h"
#include "richtext/NRElementButtonView.h"
#include "richtext/NRMsgItemViewProtocol.h"

namespace {

using pf::gfx::EdgeInsets;
using pf::gfx::Rect;
using styled_test::element;

// A page that answers some of the tap operations and records what it hears.
class Page : public NRMsgItemViewProtocol {
 public:
  explicit Page(unsigned answered) : answered_(answered) {}
  // Only reports the mask. The handlers below record a call even when its bit is not set, so a
  // call the page did not sign up for would still show in `heard`.
  std::uint64_t answeredOperations() const override { return answered_; }
  // Absent values get their own marks, so they can be told from empty ones: a missing id is "-", a
  // missing nick "nil". A non-null record adds ":record". A mention of "Abc" tapped with no nick
  // and no record is heard as "user:Abc:nil".
  void userClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& id,
                   const std::optional<std::string>& nick) override {
    heard.push_back("user:" + id.value_or("-") + ":" + nick.value_or("nil") + (record ? ":record" : ""));
  }
  void topicClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& topic) override {
    heard.push_back("topic:" + topic.value_or("-") + (record ? ":record" : ""));
  }
  void urlClicked(const std::shared_ptr<NRDataMsgRecord>& record, const std::optional<std::string>& url) override {
    heard.push_back("url:" + url.value_or("-") + (record ? ":record" : ""));
  }
  // In the order of the calls, so a test can check the sequence of taps and also that nothing was
  // reported twice.
  std::vector<std::string> heard;

 private:
  unsigned answered_;
};

constexpr unsigned kAll =
    NRMsgItemViewProtocol::kUserClicked | NRMsgItemViewProtocol::kTopicClicked | NRMsgItemViewProtocol::kUrlClicked;

class FrameViewTest : public ::testing::Test {
 protected:
  // The clock is in place before the application is reset and the window is made, so whatever
  // these read of the time comes from the virtual clock.
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(pf::ui::kOrientationPortrait));
    window_->makeKeyAndVisible();
  }
  // Undone in the reverse order of SetUp: the window goes first, and the virtual clock is dropped
  // only when nothing of the test's interface is left.
  void TearDown() override {
    window_.reset();
    pf::ui::Application::resetShared();
    scoped_.reset();
  }

  // The width alone decides where lines wrap; the height of 1000 leaves plenty of room for the
  // lines of these short texts. The caller has to keep the returned frame, since the view that
  // shows it does not.
  std::shared_ptr<pf::gfx::TextFrame> layout(const NRElementList& elements, double width) {
    auto s = NRTag::initWithElementArray(&elements, 1);
    return pf::gfx::TextLayouter(s).layoutFrame({0, 0, width, 1000});
  }
  // "看" link "和" topic mention, on one line.
  std::shared_ptr<pf::gfx::TextFrame> mixedLine() {
    // Of the five elements only the link, the topic and the mention are tappable, so a page that
    // answers everything gets three buttons, in that order. The mention shows a nickname but
    // carries the id "Abc", and the id is what a tap reports.
    NRElementList elements{element(NRElementTypeText, "看"), element(NRElementTypeLink, "http://pl.example/A1"),
                           element(NRElementTypeText, "和"), element(NRElementTypeTopic, "#话题#"),
                           element(NRElementTypeMention, "小明", "Abc")};
    return layout(elements, 700);
  }
  // The view is put into the window because taps are sent to the window and have to find the
  // button from there.
  std::shared_ptr<CTFrameView> showFrame(const std::shared_ptr<pf::gfx::TextFrame>& frame) {
    auto view = CTFrameView::initWithFrame({20, 100, 700, 200}, frame);
    window_->addSubview(view);
    return view;
  }
  // Takes direct subviews only and keeps their order. The tests compare this order with the order
  // of the elements in the text, so it matters that the view adds its buttons from the first run
  // to the last.
  static std::vector<std::shared_ptr<NRElementButtonView>> buttonsOf(const pf::ui::View& view) {
    std::vector<std::shared_ptr<NRElementButtonView>> out;
    for (const auto& v : view.subviews())
      if (auto b = std::dynamic_pointer_cast<NRElementButtonView>(v)) out.push_back(b);
    return out;
  }
  void tapOn(const pf::ui::View& button) {
    // A null target view gives window coordinates, which is what the injector, built on the
    // window, needs. The tap goes to the centre of the whole hit area, not of the text under it.
    const Rect r = button.convertRectToView(button.bounds(), nullptr);
    pf::ui::TouchInjector(window_, clock_).tap({r.midX(), r.midY()});
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
};

TEST_F(FrameViewTest, ButtonsOnlyForTheKindsTheDelegateAnswers) {
  struct Case {
    unsigned answered;
    std::vector<NRElementButtonKind> kinds;
  };
  const Case cases[] = {
      {kAll, {NRElementButtonKind::Link, NRElementButtonKind::Topic, NRElementButtonKind::User}},
      {NRMsgItemViewProtocol::kTopicClicked, {NRElementButtonKind::Topic}},
      {NRMsgItemViewProtocol::kUrlClicked | NRMsgItemViewProtocol::kUserClicked,
       {NRElementButtonKind::Link, NRElementButtonKind::User}},
      {0, {}},
  };
  // One frame serves all the cases and the check without a delegate after them; this local is what
  // keeps it alive.
  auto frame = mixedLine();
  for (const Case& c : cases) {
    auto view = showFrame(frame);
    auto page = std::make_shared<Page>(c.answered);
    view->setAccessaryViewWithDelegate(page);
    // The view's three flags must mirror the bits of the mask one by one. With only kTopicClicked
    // answered, the topic flag is true and the other two are false.
    EXPECT_EQ(view->delegateAnswersUrlClicked(), (c.answered & NRMsgItemViewProtocol::kUrlClicked) != 0);
    EXPECT_EQ(view->delegateAnswersTopicClicked(), (c.answered & NRMsgItemViewProtocol::kTopicClicked) != 0);
    EXPECT_EQ(view->delegateAnswersUserClicked(), (c.answered & NRMsgItemViewProtocol::kUserClicked) != 0);
    std::vector<NRElementButtonKind> kinds;
    for (const auto& b : buttonsOf(*view)) kinds.push_back(b->model()->kind());
    EXPECT_EQ(kinds, c.kinds) << c.answered;
    // Each case starts with a new view. Without this the earlier views would stay in the window,
    // stacked at the same place.
    view->removeFromSuperview();
  }

  // No delegate at all: nothing.
  auto view = showFrame(frame);
  // A null delegate is allowed and counts as one that answers nothing.
  view->setAccessaryViewWithDelegate(nullptr);
  EXPECT_TRUE(buttonsOf(*view).empty());
}

TEST_F(FrameViewTest, ButtonsSitOverTheirRunsRoundedOutwardAndGrownTo25) {
  auto frame = mixedLine();
  auto view = showFrame(frame);
  auto page = std::make_shared<Page>(kAll);
  view->setAccessaryViewWithDelegate(page);
  auto buttons = buttonsOf(*view);
  // Stops the test here if the count is wrong; otherwise a loop over an empty list would pass
  // without checking anything.
  ASSERT_EQ(buttons.size(), 3u);
  for (const auto& b : buttons) {
    const pf::gfx::GlyphRun* run = nullptr;
    for (const auto& r : frame->lines()[0].runs)
      if (static_cast<long>(r.stringRange.location) == b->tag()) run = &r;
    ASSERT_NE(run, nullptr) << b->tag();
    // The content rect is in the button's own coordinates, so it is converted to the view before
    // it is compared with the rounded run.
    const Rect rounded = NRElementButton::roundedRunFrame(run->frame);
    // The run's own box, inside a hit area at least 25 x 25.
    EXPECT_EQ(b->convertRectToView(b->model()->contentRect(), view.get()), rounded);
    EXPECT_EQ(b->frame(), b->model()->frame());
    EXPECT_GE(b->frame().size.width, 25);
    EXPECT_GE(b->frame().size.height, 25);
    EXPECT_EQ(b->model()->minimumHitSize(), CTFrameView::kButtonMinimumHitSize);
    // The button carries the same guid as the text attributes at the start of its run. This shared
    // value is what ties together the buttons of a link that wraps.
    EXPECT_EQ(b->model()->guid(), *frame->attributedString()->attributesAt(run->stringRange.location)
                                      ->value(kNRGUIDAttribute)
                                      .string());
  }
}

TEST_F(FrameViewTest, MadeButtonsTakeTheGivenFrameGrownAboutItsCentre) {
  struct Case {
    Rect frame;
    Rect grown;
    EdgeInsets insets;
  };
  // A side shorter than 25 grows by half the shortfall at each end, and the insets record that
  // growth in the order top, left, bottom, right. For 20 x 14 at the origin the width lacks 5 and
  // the height 11, so the frame moves to (-2.5, -5.5) and the insets are 5.5 and 2.5. A side of 25
  // or more is left alone, as with 30 x 30.
  const Case cases[] = {
      {{10, 4, 40, 18}, {10, 0.5, 40, 25}, {3.5, 0, 3.5, 0}},
      {{0, 0, 20, 14}, {-2.5, -5.5, 25, 25}, {5.5, 2.5, 5.5, 2.5}},
      {{5, 5, 30, 30}, {5, 5, 30, 30}, {0, 0, 0, 0}},
  };
  // No text frame and no delegate are set: the maker methods need only their arguments.
  auto view = CTFrameView::initWithFrame({0, 0, 300, 100});
  for (const Case& c : cases) {
    auto link = view->viewForLink("http://pl.example/x", std::string("G"), c.frame);
    auto topic = view->viewForTopic("#t#", std::nullopt, c.frame);
    auto user = view->viewForUser("Abc", std::string("U"), c.frame);
    for (const auto& b : {link, topic, user}) {
      EXPECT_EQ(b->frame(), c.grown);
      EXPECT_EQ(b->model()->contentEdgeInsets(), c.insets);
      EXPECT_FALSE(b->superview());  // made, not placed
    }
    EXPECT_EQ(link->model()->url(), "http://pl.example/x");
    EXPECT_EQ(link->model()->guid(), "G");
    EXPECT_EQ(topic->model()->topicString(), "#t#");
    EXPECT_FALSE(topic->model()->guid());
    EXPECT_EQ(user->model()->peltoId(), "Abc");
  }
}

TEST_F(FrameViewTest, TapsReachTheDelegateWithoutARecord) {
  auto frame = mixedLine();
  auto view = showFrame(frame);
  auto page = std::make_shared<Page>(kAll);
  view->setAccessaryViewWithDelegate(page);
  for (const auto& b : buttonsOf(*view)) tapOn(*b);
  // Each tap is heard once, in text order. The nick is "nil" although the mention has one, and no
  // entry ends in ":record".
  EXPECT_EQ(page->heard, (std::vector<std::string>{"url:http://pl.example/A1", "topic:#话题#", "user:Abc:nil"}));

  // A made button whose action was wired reaches the delegate too.
  auto extra = view->viewForTopic("#另一个#", std::nullopt, {600, 0, 40, 20});
  view->addSubview(extra);
  // The button was not made from a run, yet it reports to the delegate set earlier on the view
  // that made it.
  tapOn(*extra);
  EXPECT_EQ(page->heard.back(), "topic:#另一个#");
}

TEST_F(FrameViewTest, TouchingOneRunOfAWrappedLinkHighlightsEveryRun) {
  // At a width of 120 the first link needs several lines and so several buttons. The second link
  // is there to show that highlighting stops at the guid and does not spread to other links.
  NRElementList elements{element(NRElementTypeLink, "http://pl.example/Abcdefghij0123456789"),
                         element(NRElementTypeLink, "http://pl.example/Zz")};
  auto frame = layout(elements, 120);
  auto view = showFrame(frame);
  auto page = std::make_shared<Page>(kAll);
  view->setAccessaryViewWithDelegate(page);
  auto buttons = buttonsOf(*view);
  std::vector<std::shared_ptr<NRElementButtonView>> wrapped, other;
  for (const auto& b : buttons) (b->model()->url() == "http://pl.example/Zz" ? other : wrapped).push_back(b);
  ASSERT_GE(wrapped.size(), 2u);  // one per line it wraps onto
  ASSERT_FALSE(other.empty());
  for (const auto& b : wrapped) EXPECT_EQ(b->model()->guid(), wrapped[0]->model()->guid());
  EXPECT_NE(other[0]->model()->guid(), wrapped[0]->model()->guid());

  pf::ui::TouchInjector touches(window_, clock_);
  const Rect r = wrapped[1]->convertRectToView(wrapped[1]->bounds(), nullptr);
  // The finger stays down so the highlight can be looked at before the tap completes. It lands on
  // the second button, which shows that the highlight also reaches the one before it.
  const int id = touches.down({r.midX(), r.midY()});
  for (const auto& b : wrapped) {
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_TRUE(b->model()->isHighlighted());
  }
  for (const auto& b : other) EXPECT_FALSE(b->isHighlighted());
  // The highlighted runs show the grey box.
  auto picture = pf::ui::Renderer::renderView(*wrapped[0]);
  ASSERT_TRUE(picture);
  const Rect box = wrapped[0]->model()->contentRect();
  // The button is rendered by itself, so the box's coordinates are pixels of this picture. The
  // sample is taken 2 points inside the left edge at mid-height; alpha above 0.2 means something
  // was painted there.
  EXPECT_GT(picture->pixelColor(int(box.origin.x) + 2, int(box.midY())).a, 0.2);

  touches.up(id);
  for (const auto& b : wrapped) EXPECT_FALSE(b->isHighlighted());
  // Several buttons were highlighted, but the link is reported once, by the one that was touched.
  EXPECT_EQ(page->heard, std::vector<std::string>{"url:http://pl.example/Abcdefghij0123456789"});
}

TEST_F(FrameViewTest, DrawsTheFrameAndKeepsNeitherFrameNorDelegate) {
  auto frame = mixedLine();
  auto view = showFrame(frame);
  view->setBackgroundColor(pf::gfx::Color::white());
  auto picture = pf::ui::Renderer::renderView(*view);
  ASSERT_TRUE(picture);
  const pf::gfx::Size used = frame->usedSize();
  // Counts pixels with little red on the white background. A handful could come from anywhere, so
  // more than 20 are asked for as a sign that glyphs were drawn.
  int dark = 0;
  for (int y = 0; y < int(used.height); ++y)
    for (int x = 0; x < int(used.width); ++x)
      if (picture->pixelColor(x, y).r < 0.5) ++dark;
  EXPECT_GT(dark, 20);

  auto page = std::make_shared<Page>(kAll);
  view->setDelegate(page);
  // `page` held the only strong reference, so the weak one expires only if the view kept none. The
  // same check is made for the frame below.
  std::weak_ptr<Page> weakPage = page;
  page.reset();
  EXPECT_TRUE(weakPage.expired());
  EXPECT_FALSE(view->delegate());

  std::weak_ptr<pf::gfx::TextFrame> weakFrame = frame;
  frame.reset();
  EXPECT_TRUE(weakFrame.expired());
  EXPECT_FALSE(view->layoutFrame());
  auto blank = pf::ui::Renderer::renderView(*view);  // nothing left to draw but the background
  ASSERT_TRUE(blank);
  // Samples the middle of the area the text used to cover, so glyphs left from the earlier drawing
  // would have a chance to show.
  EXPECT_EQ(blank->pixelColor(int(used.width / 2), int(used.height / 2)), pf::gfx::Color::white());
  view->setAccessaryViewWithDelegate(std::make_shared<Page>(kAll));  // no frame: no buttons
  EXPECT_TRUE(buttonsOf(*view).empty());

  auto empty = CTFrameView::initWithFrame({0, 0, 50, 50});
  EXPECT_FALSE(empty->layoutFrame());
  EXPECT_FALSE(empty->isOpaque());
  EXPECT_EQ(empty->backgroundColor(), pf::gfx::Color::clear());
}

}  // namespace
