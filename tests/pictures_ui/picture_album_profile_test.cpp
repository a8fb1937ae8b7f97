// The album page's side panel on its own: its geometry in both orientations
// with and without the owner's record, the counts, follow title and verified
// mark, the summary (markup shown as text; collapsed, expanded to its limit,
// the albums below moving with it), the portrait slide by drag, pull tab and
// page with its thresholds and fade, and the topic albums with their marker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "pf/core/Bundle.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCache.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "pf/web/WebView.h"
#include "pictures_ui/NRPhotoAlbumProfileView.h"
#include "pictures_ui/NRTopicPanel.h"
#include "pictures_ui/NRTopicPhotoAlbumButton.h"
#include "run_loop_wait.h"

namespace {

using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

constexpr int kPortrait = pf::ui::kOrientationPortrait;
constexpr int kLandscape = pf::ui::kOrientationLandscapeLeft;

using pf::core::localized;

class PanelRecorder : public NRPhotoAlbumProfileViewDelegate {
 public:
  void followButtonClicked() override { calls.push_back("follow"); }
  void photoAlbumClicked() override { calls.push_back("album"); }
  void headerButtonClicked() override { calls.push_back("head"); }
  void topicPhotoAlbumClicked(const std::shared_ptr<NRDataSmpTopic>& topic) override {
    calls.push_back("topic " + std::to_string(topic ? topic->topicId() : -1));
  }
  std::vector<std::string> calls;
};

std::vector<std::shared_ptr<NRDataSmpTopic>> topics(int n) {
  static const char* names[] = {"旅行", "美食", "猫", "日落", "城市夜景"};
  std::vector<std::shared_ptr<NRDataSmpTopic>> out;
  for (int i = 0; i < n; ++i) {
    auto t = std::make_shared<NRDataSmpTopic>();
    t->setTopicId(1000 + i);
    t->setText(std::string(names[i % 5]));
    t->setTotalMessage(3 + i);
    out.push_back(t);
  }
  return out;
}

class AlbumProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<pf::core::VirtualClock>();
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
  }
  void TearDown() override {
    panel_.reset();
    injector_.reset();
    window_.reset();
    pf::ui::Application::resetShared();
    scoped_.reset();
  }
  void open(int orientation, int type = 1) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    window_->makeKeyAndVisible();
    panel_ = NRPhotoAlbumProfileView::create(type, "bob");
    panel_->setDelegate(recorder_);
    window_->addSubview(panel_);
    panel_->layoutWithSimpleAccount(nullptr, orientation);
    injector_ = std::make_unique<pf::ui::TouchInjector>(window_, clock_);
  }
  std::shared_ptr<NRDataAccount> account(const std::string& summary, bool vip = true) {
    auto a = std::make_shared<NRDataAccount>();
    a->setAccountId(std::string("bob"));
    a->setNickName(std::string("鲍勃"));
    a->setGender(1);
    a->setAge(28);
    a->setProvince(std::string("浙江"));
    a->setSummary(summary);
    a->setIsVIP(vip ? 1 : 0);
    if (vip) a->setVipSummary(std::string("摄影师"));
    a->setIsFollowing(1);
    a->setPostAmount(326);
    a->setFollowerAmount(1288);
    a->setFollowingAmount(97);
    return a;
  }
  // Lays the panel out with the record and waits for its summary.
  bool fill(const std::shared_ptr<NRDataAccount>& a, int orientation) {
    panel_->summaryWebView()->webView()->stopLoading();
    panel_->layoutWithSimpleAccount(a, orientation);
    return nrtest::spinUntil([&] { return !panel_->summaryWebView()->webView()->isLoading(); }) && settle();
  }
  bool settle() {
    pf::core::RunLoop::current()->runFor(0);
    return true;
  }
  void advance(double s) {
    clock_->advance(s);
    settle();
  }
  Rect inWindow(const std::shared_ptr<pf::ui::View>& v) { return v->convertRectToView(v->bounds(), nullptr); }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<pf::ui::Window> window_;
  std::unique_ptr<pf::ui::TouchInjector> injector_;
  std::shared_ptr<NRPhotoAlbumProfileView> panel_;
  std::shared_ptr<PanelRecorder> recorder_ = std::make_shared<PanelRecorder>();
};

TEST_F(AlbumProfileTest, GeometryInBothOrientationsWithAndWithoutTheRecord) {
  struct Case {
    int orientation;
    int type;
    Rect panel;
    bool tab;
    double b;  // bottom of the follow button (other users) or of the counts (own album)
  } cases[] = {
      {kLandscape, 1, Rect(0, 0, 256, 748), false, 161},
      {kLandscape, 0, Rect(0, 0, 256, 748), false, 110},
      {kPortrait, 1, Rect(0, 0, 279, 1004), true, 161},
      {kPortrait, 0, Rect(0, 0, 279, 1004), true, 110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " type " << c.type);
    open(c.orientation, c.type);
    EXPECT_EQ(panel_->frame(), c.panel);
    EXPECT_EQ(panel_->backgroundView()->frame(), Rect(0, 0, 256, c.panel.height()));
    ASSERT_TRUE(panel_->backgroundView()->image());
    EXPECT_EQ(panel_->viewWithTag(NRPhotoAlbumProfileView::kBackgroundTag), panel_->backgroundView());
    EXPECT_EQ(panel_->handleButton()->isHidden(), !c.tab);
    const Size tab = panel_->handleButton()->frame().size;
    EXPECT_EQ(panel_->handleButton()->frame(), Rect(254, (c.panel.height() - tab.height) / 2, tab.width, tab.height));
    // The fixed frames.
    EXPECT_EQ(panel_->headerButton()->frame(), Rect(13, 13, 50, 50));
    EXPECT_EQ(panel_->nameLable()->frame(), Rect(73, 17, 160, 20));
    EXPECT_EQ(panel_->accountIdLable()->frame(), Rect(73, 45, 160, 18));
    EXPECT_EQ(panel_->viewWithTag(NRPhotoAlbumProfileView::kBroadcastButtonTag)->frame(), Rect(10, 75, 74, 35));
    EXPECT_EQ(panel_->viewWithTag(NRPhotoAlbumProfileView::kFansButtonTag)->frame(), Rect(93, 75, 74, 35));
    EXPECT_EQ(panel_->viewWithTag(NRPhotoAlbumProfileView::kIdolButtonTag)->frame(), Rect(172, 75, 74, 35));
    EXPECT_EQ(panel_->followButton()->frame(), Rect(30, 125, 196, 36));

    // Without the record: head, names and "--" counts; the rest hidden, the
    // albums laid out below the follow button (or the counts).
    EXPECT_EQ(panel_->accountIdLable()->text(), "@bob");
    EXPECT_EQ(panel_->nameLable()->text(), "");
    for (long tag : {NRPhotoAlbumProfileView::kBroadcastButtonTag, NRPhotoAlbumProfileView::kFansButtonTag,
                     NRPhotoAlbumProfileView::kIdolButtonTag})
      EXPECT_EQ(panel_->numberLabelOf(tag)->text(), "--");
    EXPECT_EQ(panel_->headImage(), pf::gfx::imageNamed(NRPhotoAlbumProfileView::kDefaultFace));
    EXPECT_TRUE(panel_->followButton()->isHidden());
    EXPECT_TRUE(panel_->summaryWebView()->isHidden());
    EXPECT_TRUE(panel_->carriageView()->isHidden());
    EXPECT_EQ(panel_->carriageView()->frame(), Rect(10, c.b + 18, 236, c.panel.height() - c.b - 18));
    EXPECT_EQ(panel_->photoAlbumButton()->frame(), Rect(0, 0, 236, 46));
    EXPECT_EQ(panel_->topicPanel()->frame(), Rect(0, 54, 236, c.panel.height() - c.b - 18 - 46 - 22));
    EXPECT_EQ(panel_->topicPanel()->scrollView()->frame(), Rect(0, 20, 236, c.panel.height() - c.b - 18 - 68 - 20));

    // With it: the summary below B, the albums below the summary.
    ASSERT_TRUE(fill(account("喜欢拍照。"), c.orientation));
    EXPECT_EQ(panel_->followButton()->isHidden(), c.type == 0);
    EXPECT_FALSE(panel_->summaryWebView()->isHidden());
    EXPECT_FALSE(panel_->carriageView()->isHidden());
    const Rect summary = panel_->summaryWebView()->frame();
    EXPECT_EQ(summary.origin, (Point{10, c.b + 4}));
    EXPECT_EQ(summary.width(), 236);
    EXPECT_GT(summary.height(), 10);
    EXPECT_EQ(panel_->carriageView()->frame(),
              Rect(10, summary.maxY() + 5, 236, c.panel.height() - summary.maxY() - 10));
    TearDown();
    SetUp();
  }
}

TEST_F(AlbumProfileTest, TheRecordFillsNamesCountsFollowTitleAndVerifiedMark) {
  open(kLandscape);
  ASSERT_TRUE(fill(account("喜欢拍照。"), kLandscape));
  EXPECT_EQ(panel_->nameLable()->text(), "鲍勃");
  EXPECT_EQ(panel_->numberLabelOf(NRPhotoAlbumProfileView::kBroadcastButtonTag)->text(), "326");
  EXPECT_EQ(panel_->numberLabelOf(NRPhotoAlbumProfileView::kFansButtonTag)->text(), "1288");
  EXPECT_EQ(panel_->numberLabelOf(NRPhotoAlbumProfileView::kIdolButtonTag)->text(), "97");
  auto caption = std::dynamic_pointer_cast<pf::ui::Label>(panel_->viewWithTag(NRPhotoAlbumProfileView::kFansButtonTag + 1));
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->text(), localized("follower"));
  // Following: the button offers to stop.
  EXPECT_TRUE(panel_->isFollow());
  EXPECT_EQ(panel_->followButton()->titleForState(pf::ui::kControlStateNormal),
            localized("setting_official_quxiaoshouting"));
  panel_->setIsFollow(false);
  EXPECT_EQ(panel_->followButton()->titleForState(pf::ui::kControlStateNormal), localized("setting_official_shouting"));
  // The verified mark is centred on the head's bottom-right corner, once.
  ASSERT_TRUE(panel_->vipIconView());
  EXPECT_EQ(panel_->vipIconView()->center(), (Point{63, 63}));
  ASSERT_TRUE(fill(account("喜欢拍照。"), kLandscape));
  int marks = 0;
  for (auto& v : panel_->subviews()) marks += v == panel_->vipIconView();
  EXPECT_EQ(marks, 1);
  // A record that is not verified takes it away.
  auto plain = account("喜欢拍照。", false);
  ASSERT_TRUE(fill(plain, kLandscape));
  EXPECT_FALSE(panel_->vipIconView());
  // Taps reach the page.
  panel_->followButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  panel_->headerButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  panel_->photoAlbumButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(recorder_->calls, (std::vector<std::string>{"follow", "head", "album"}));
}

TEST_F(AlbumProfileTest, MarkupInTheSummaryShowsAsTextAndTheAlbumsFollowItsHeight) {
  open(kLandscape);
  // Line breaks as markup would make the summary six lines taller; shown as
  // text they take about as much room as other characters.
  const auto fitting = [&] { return panel_->summaryWebView()->webView()->sizeThatFits(Size{0, 0}).height; };
  ASSERT_TRUE(fill(account("a<br>b<br>c<br>d<br>e<br>f<br>g & \"x\" 'y'"), kLandscape));
  const double markup = fitting();
  ASSERT_TRUE(fill(account("a[br]b[br]c[br]d[br]e[br]f[br]g & \"x\" 'y'"), kLandscape));
  const double text = fitting();
  EXPECT_LT(std::abs(markup - text), 10);

  // A long summary: collapsed to 102 with the button, expanded up to 390;
  // the albums below move with it.
  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "周末背着相机到处走走，拍山、拍水、拍街角的小猫。";
  ASSERT_TRUE(fill(account(tall), kLandscape));
  auto summary = panel_->summaryWebView();
  EXPECT_EQ(summary->webView()->frame().height(), NRPhotoAlbumWebView::kCollapsedHeight);
  ASSERT_TRUE(summary->showButton()->superview());
  const double collapsed = summary->frame().maxY();
  EXPECT_EQ(panel_->carriageView()->frame().minY(), collapsed + 5);
  summary->showButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(summary->webView()->frame().height(), NRPhotoAlbumWebView::kMaxHeight);
  const double expanded = summary->frame().maxY();
  EXPECT_EQ(expanded - collapsed, NRPhotoAlbumWebView::kMaxHeight - NRPhotoAlbumWebView::kCollapsedHeight);
  EXPECT_EQ(panel_->carriageView()->frame(), Rect(10, expanded + 5, 236, 748 - expanded - 10));
  EXPECT_EQ(panel_->topicPanel()->frame().height(), 748 - expanded - 10 - 46 - 22);
  // Laid out again (a rotation, the record again): collapsed.
  ASSERT_TRUE(fill(account(tall), kLandscape));
  EXPECT_FALSE(summary->isShow());
  EXPECT_EQ(panel_->carriageView()->frame().minY(), collapsed + 5);
}

TEST_F(AlbumProfileTest, DraggingInPortraitSlidesAtTheThresholdsAndHoldsAtTheEnds) {
  struct Case {
    double dx;     // how far the finger moves left
    double held;   // the panel's x while the finger is still down
    double after;  // where it settles
  } cases[] = {
      {126, -126, 0},      // let go at -126: back in
      {127, -127, -256},   // at -127: out
      {400, -256, -256},   // held at the left end
      {30, -30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    open(kPortrait);
    const Point from{200, 600};
    const int id = injector_->down(from);
    for (int step = 1; step <= 10; ++step) {
      advance(0.02);
      injector_->move(id, Point{from.x - c.dx * step / 10, from.y});
    }
    EXPECT_EQ(panel_->frame().minX(), c.held);
    EXPECT_EQ(panel_->alpha(), 1.0);
    injector_->up(id);
    EXPECT_EQ(panel_->frame().minX(), c.after);
    // Out: it fades to 0.4 after 0.8 seconds; in: it stays opaque.
    advance(0.79);
    EXPECT_EQ(panel_->alpha(), 1.0);
    advance(0.02);
    EXPECT_EQ(panel_->alpha(), c.after < 0 ? NRPhotoAlbumProfileView::kFadedAlpha : 1.0);
    advance(1);
    TearDown();
    SetUp();
  }
  // Dragged right from outside: held at 0.
  open(kPortrait);
  panel_->handleButton()->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  advance(1);
  ASSERT_EQ(panel_->frame().minX(), -256);
  const int id = injector_->down(Point{10, 600});
  for (int step = 1; step <= 10; ++step) {
    advance(0.02);
    injector_->move(id, Point{10.0 + 40 * step, 600});
  }
  EXPECT_EQ(panel_->frame().minX(), 0);
  // Touching again brought it back to full opacity at once.
  EXPECT_EQ(panel_->alpha(), 1.0);
  injector_->up(id);
  EXPECT_EQ(panel_->frame().minX(), 0);
}

TEST_F(AlbumProfileTest, PullTabAndThePageSlideThePanelInPortraitOnly) {
  open(kPortrait);
  auto tab = panel_->handleButton();
  // The tab slides it out, and in again.
  tab->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(panel_->frame().minX(), -256);
  advance(0.15);
  // Animated: half way on screen.
  EXPECT_GT(panel_->presentationFrame().minX(), -256);
  EXPECT_LT(panel_->presentationFrame().minX(), 0);
  advance(1);
  EXPECT_EQ(panel_->alpha(), NRPhotoAlbumProfileView::kFadedAlpha);
  // Slid out, the tab is still on screen, and it is what a touch there finds.
  const Rect onScreen = inWindow(tab);
  EXPECT_GT(onScreen.maxX(), 0);
  EXPECT_LE(panel_->frame().maxX(), 23);
  injector_->tap(Point{11, onScreen.midY()});
  EXPECT_EQ(panel_->frame().minX(), 0);
  EXPECT_EQ(panel_->alpha(), 1.0);
  advance(1);
  EXPECT_EQ(panel_->alpha(), 1.0);

  // The page's request: out when x is right of -126, else nothing.
  struct Case {
    double x, after;
  } cases[] = {{0, -256}, {-125, -256}, {-126, -126}, {-200, -200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Rect f = panel_->frame();
    f.origin.x = c.x;
    panel_->setFrame(f);
    panel_->setProfileViewToIdelState();
    EXPECT_EQ(panel_->frame().minX(), c.after);
    advance(1);
  }
  // In landscape the panel stands: no tab, no slide, no drag.
  panel_->layoutWithSimpleAccount(nullptr, kLandscape);
  EXPECT_EQ(panel_->frame().minX(), 0);
  panel_->setProfileViewToIdelState();
  EXPECT_EQ(panel_->frame().minX(), 0);
  const int id = injector_->down(Point{200, 600});
  for (int step = 1; step <= 10; ++step) injector_->move(id, Point{200.0 - 20 * step, 600});
  injector_->up(id);
  advance(1);
  EXPECT_EQ(panel_->frame().minX(), 0);
  EXPECT_EQ(panel_->alpha(), 1.0);
}

TEST_F(AlbumProfileTest, TopicButtonsListTheTopicsAndTheMarkerFollowsTheTap) {
  open(kLandscape);
  ASSERT_TRUE(fill(account("喜欢拍照。"), kLandscape));
  auto panel = panel_->topicPanel();
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(panel->titleLabel()->text(), localized("话题相册"));
  panel_->setTopicDataArray(topics(5));
  EXPECT_FALSE(panel->isHidden());
  panel_->setTopicDataArray(topics(3));
  auto buttons = panel->topicButtons();
  ASSERT_EQ(buttons.size(), 3u);  // none of the longer list left behind
  const double ys[] = {2, 46, 92};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(buttons[i]->tag(), NRTopicPanel::kFirstTopicTag + long(i));
    EXPECT_EQ(buttons[i]->frame(), Rect(0, ys[i], 236, 46));
    EXPECT_EQ(buttons[i]->titleForState(pf::ui::kControlStateNormal), topics(3)[i]->text());
    EXPECT_EQ(buttons[i]->numLable()->text(), std::to_string(3 + i));
    EXPECT_FALSE(buttons[i]->numLable()->isHidden());
    EXPECT_EQ(buttons[i]->imageForState(pf::ui::kControlStateNormal), pf::gfx::imageNamed(NRTopicPanel::kTopicIcon));
  }
  EXPECT_EQ(panel->scrollView()->contentSize().height, 92 + 46 + 4);

  // The first tap after the marker was hidden places it at once; the next
  // one moves it in 0.3 seconds. Each reports its topic.
  EXPECT_TRUE(panel->vernierView()->isHidden());
  buttons[2]->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  panel->setIsFocusForVernier(true);
  EXPECT_FALSE(panel->vernierView()->isHidden());
  EXPECT_EQ(panel->vernierView()->presentationFrame(), buttons[2]->frame());
  buttons[0]->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(panel->vernierView()->frame(), buttons[0]->frame());
  advance(0.15);
  const double mid = panel->vernierView()->presentationFrame().minY();
  EXPECT_GT(mid, 2);
  EXPECT_LT(mid, 92);
  advance(0.2);
  EXPECT_EQ(panel->vernierView()->presentationFrame(), buttons[0]->frame());
  EXPECT_EQ(recorder_->calls, (std::vector<std::string>{"topic 1002", "topic 1000"}));
  // Hidden again (the user album), the next move is not animated.
  panel->setIsFocusForVernier(false);
  EXPECT_TRUE(panel->vernierView()->isHidden());
  buttons[1]->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(panel->vernierView()->presentationFrame(), buttons[1]->frame());

  // The user album's highlight: made once, below its button; gone with NO.
  panel_->setPhotoAlbumFocus(true);
  auto focus = panel_->photoAlbumFocusView();
  ASSERT_TRUE(focus);
  panel_->setPhotoAlbumFocus(true);
  EXPECT_EQ(panel_->photoAlbumFocusView(), focus);
  EXPECT_EQ(focus->frame(), panel_->photoAlbumButton()->frame());
  const auto& carriage = panel_->carriageView()->subviews();
  const auto at = [&](const std::shared_ptr<pf::ui::View>& v) { return std::find(carriage.begin(), carriage.end(), v); };
  EXPECT_EQ(at(focus) + 1, at(panel_->photoAlbumButton()));
  panel_->setPhotoAlbumFocus(false);
  EXPECT_FALSE(panel_->photoAlbumFocusView());
  EXPECT_FALSE(focus->superview());
  // An empty list hides the topic albums.
  panel_->setTopicDataArray({});
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(AlbumProfileTest, AlbumButtonPlacesIconTitleAndNumber) {
  auto button = NRTopicPhotoAlbumButton::create();
  auto icon = pf::gfx::imageNamed(NRTopicPanel::kTopicIcon);
  ASSERT_TRUE(icon);
  button->setImage(icon, pf::ui::kControlStateNormal);
  button->setTitle(std::string("城市夜景城市夜景城市夜景城市夜景城市夜景"), pf::ui::kControlStateNormal);
  const Rect content(0, 0, 236, 46);
  const Size is = icon->size();
  EXPECT_EQ(button->imageRectForContentRect(content), Rect(0, (46 - is.height) / 2, is.width, is.height));
  EXPECT_EQ(button->titleRectForContentRect(content), Rect(is.width + 5, 14.5, 236 - is.width - 5 - 50, 19));
  EXPECT_EQ(button->numLable()->frame(), Rect(186, 14.5, 40, 18));
  button->layoutIfNeeded();
  // The title never reaches the number's room.
  EXPECT_LE(button->titleLabel()->frame().maxX(), 186);
  button->setShowNumLable(false);
  EXPECT_TRUE(button->numLable()->isHidden());
}

}  // namespace
