// The debug console: made only when its setting is on, the strip under the
// status bar in both orientations, log limits, the label texts, identifier
// logs, the browser's sections and rows, clearing, and the alert blink, all
// on the virtual clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "../protocol/TestConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/RunLoop.h"
#include "pf/core/UserDefaults.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/TextView.h"
#include "pf/ui/TouchInjector.h"
#include "pf/ui/Window.h"
#include "settings_ui/YLDebugConsole.h"

using pf::gfx::Rect;

namespace {

// 2026-03-04 05:06:07 UTC.
constexpr double kStart = 1772600767.0;

// Drives a console on a virtual clock that stands at kStart until a test advances it, so the
// stamps inside log lines can be compared as exact text. A test normally calls start() first,
// because the strip attaches to the key window, then makes a console with create() and feeds it
// lines. The results are read back from the labels, the stored logs and the table's data source
// methods. Application, configuration and shared console are process-wide, so SetUp replaces or
// drops them and TearDown undoes that.
class DebugConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected stamps are in UTC. The 1 overwrites a TZ already in the environment, and
    // tzset() makes the C library take it up.
    setenv("TZ", "UTC", 1);
    tzset();
    clock_ = std::make_shared<pf::core::VirtualClock>(pf::core::Date{kStart});
    scoped_ = std::make_unique<pf::core::ScopedClock>(clock_);
    pf::ui::Application::resetShared();
    pf::ui::View::setAnimationsEnabled(true);
    auto made = protocol_test::makeTestConfig("debug-console-tests");
    // The swap hands back the configuration that was installed before; TearDown needs it to
    // restore the shared state.
    previousConfig_ = NRConfig::setSharedInstance(made.config);
    YLDebugConsole::releaseSharedConsole();
  }
  // The order matters: the consoles go while the window still exists, and the clock is advanced so
  // that pending timed work runs out within this test. The scoped clock is released last, because
  // the steps before it still run on virtual time.
  void TearDown() override {
    YLDebugConsole::releaseSharedConsole();
    console_.reset();
    clock_->advance(30);
    window_.reset();
    clock_->advance(1);
    pf::ui::Application::resetShared();
    NRConfig::setSharedInstance(previousConfig_);
    scoped_.reset();
  }

  // The orientation is set before the window is made, and both use the same value: 1 gives a
  // 768-point width, 3 gives 1024. Making the window key is what gives the strip something to
  // attach to.
  void start(int orientation) {
    pf::ui::Application::sharedApplication().setStatusBarOrientation(orientation);
    window_ = std::make_shared<pf::ui::Window>(pf::ui::Application::screenBounds(orientation));
    window_->setBackgroundColor(pf::gfx::Color::whiteLevel(0.93));
    window_->makeKeyAndVisible();
    settle();
  }
  void enable(bool on) { NRConfig::sharedInstance()->defaults()->setBool(on, YLDebugConsole::kEnabledSettingKey); }
  // Zero seconds: work that is already due gets done, but the virtual time and therefore the
  // stamps do not move.
  void settle() { pf::core::RunLoop::current()->runFor(0); }
  static std::string artefact(const std::string& name) {
    std::filesystem::create_directories("artefacts");
    return (std::filesystem::path("artefacts") / name).string();
  }
  // Asks the console directly as the table's data source, so the row need not be scrolled into
  // view. The row comes first, then the section: cell(0, 2) is the first row of the third section.
  // console_ must be set.
  std::shared_ptr<pf::ui::TableViewCell> cell(long row, long section) {
    auto& table = *console_->logTableView();
    return console_->cellForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(row, section));
  }
  // A missing or hidden text view reads as an empty string. Attribute rows give that result, since
  // they show their text in the cell's two labels instead.
  static std::string cellText(const std::shared_ptr<pf::ui::TableViewCell>& cell) {
    auto text = std::dynamic_pointer_cast<pf::ui::TextView>(cell->contentView()->viewWithTag(YLDebugConsole::kTextViewTag));
    return text && !text->isHidden() ? text->text() : std::string();
  }

  std::shared_ptr<pf::core::VirtualClock> clock_;
  std::unique_ptr<pf::core::ScopedClock> scoped_;
  std::shared_ptr<NRConfig> previousConfig_;
  std::shared_ptr<pf::ui::Window> window_;
  // Stays null in the shared console test, which holds its console in a local variable.
  std::shared_ptr<YLDebugConsole> console_;
};

TEST_F(DebugConsoleTest, SharedConsoleOnlyWhenTheSettingIsOn) {
  start(1);
  EXPECT_FALSE(YLDebugConsole::shareConsole());  // off by default
  enable(true);
  auto console = YLDebugConsole::shareConsole();
  ASSERT_TRUE(console);
  EXPECT_EQ(YLDebugConsole::shareConsole(), console);
  EXPECT_EQ(console->contentView()->superview(), window_);
  enable(false);
  // The local variable still keeps the console alive, so the null result comes from the setting
  // being read again.
  EXPECT_FALSE(YLDebugConsole::shareConsole());
}

TEST_F(DebugConsoleTest, StripUnderTheStatusBarInBothOrientations) {
  start(1);
  console_ = YLDebugConsole::create();
  const auto& strip = console_->contentView();
  EXPECT_EQ(strip->frame(), Rect(0, 20, 768, 15));
  EXPECT_EQ(strip->layer()->zPosition(), 99);
  // The labels split the strip 30 to 70: at 768 points, 230.4 for the attributes and 537.6 for the
  // log line.
  EXPECT_EQ(console_->staticLabel()->frame(), Rect(0, 0, 0.3 * 768, 15));
  EXPECT_EQ(console_->dynamicLabel()->frame(), Rect(0.3 * 768, 0, 0.7 * 768, 15));
  EXPECT_EQ(console_->staticLabel()->text(), "ready for debug message");
  EXPECT_EQ(console_->dynamicLabel()->text(), "ready for debug message");
  EXPECT_EQ(console_->staticButton()->frame(), console_->staticLabel()->frame());
  EXPECT_EQ(console_->alertView()->frame(), Rect(0, 0, 0.7 * 768, 15));
  EXPECT_EQ(console_->alertView()->layer()->opacity(), 0);

  // No layout call or settle() follows, so the strip has to take its new frame during the
  // orientation change itself.
  pf::ui::Application::sharedApplication().setStatusBarOrientation(3);
  EXPECT_EQ(strip->frame(), Rect(0, 20, 1024, 15));
  EXPECT_NEAR(console_->dynamicLabel()->frame().origin.x, 0.3 * 1024, 1e-9);
  EXPECT_NEAR(console_->dynamicLabel()->frame().size.width, 0.7 * 1024, 1e-9);
  EXPECT_EQ(console_->dynamicButton()->frame(), console_->dynamicLabel()->frame());
  EXPECT_EQ(console_->alertView()->frame(), Rect(0, 0, 0.7 * 1024, 15));
  pf::ui::Application::sharedApplication().setStatusBarOrientation(2);
  EXPECT_EQ(strip->frame(), Rect(0, 20, 768, 15));
}

TEST_F(DebugConsoleTest, WithoutAKeyWindowTheStripWaitsForALine) {
  console_ = YLDebugConsole::create();
  EXPECT_FALSE(console_->contentView()->superview());
  console_->addLog("early");
  EXPECT_FALSE(console_->contentView()->superview());
  // Logging is what attaches the strip: the first line added once a key window exists puts it
  // there.
  start(1);
  console_->addLog("now %d", 2);
  EXPECT_EQ(console_->contentView()->superview(), window_);
  // A later line brings the strip back in front of what was added over it.
  window_->addSubview(std::make_shared<pf::ui::View>(Rect(0, 0, 100, 100)));
  console_->addLogToId("net", "again");
  // The last subview is the one drawn in front.
  EXPECT_EQ(window_->subviews().back(), console_->contentView());
}

TEST_F(DebugConsoleTest, CommonLogLinesAndTheirLimit) {
  start(1);
  console_ = YLDebugConsole::create();
  console_->addLog("%@ 收到 %d 条", "首页", 20);
  ASSERT_EQ(console_->dynamicLog().size(), 1u);
  // The stamp has a two-digit year and no zero padding, so 05:06:07 appears as 5:6:7.
  EXPECT_EQ(console_->dynamicLog()[0], "[26-3-4 5:6:7]首页 收到 20 条");
  EXPECT_EQ(console_->dynamicLabel()->text(), "[common][26-3-4 5:6:7]首页 收到 20 条");
  // A mismatched argument prints "(null)" instead of reading what is not there.
  console_->addLog("%d and %s", "text");
  EXPECT_EQ(console_->dynamicLog().back(), "[26-3-4 5:6:7](null) and (null)");

  console_->clearAllLog();
  for (int i = 0; i < 101; ++i) {
    clock_->advance(1);
    console_->addLog("line %d", i);
  }
  ASSERT_EQ(console_->dynamicLog().size(), 101u);
  EXPECT_EQ(console_->dynamicLog().front(), "[26-3-4 5:6:8]line 0");
  console_->addLog("line %d", 101);
  ASSERT_EQ(console_->dynamicLog().size(), 101u);
  EXPECT_EQ(console_->dynamicLog().front(), "[26-3-4 5:6:9]line 1");
  EXPECT_EQ(console_->dynamicLog().back(), "[26-3-4 5:7:48]line 101");

  // No text: nothing changes.
  const std::string label = console_->dynamicLabel()->text();
  console_->addfullLog(std::nullopt);
  console_->addfullLogToId("net", std::nullopt);
  EXPECT_EQ(console_->dynamicLog().size(), 101u);
  // A missing text must not leave an empty "net" entry behind, which would show up as a section in
  // the browser.
  EXPECT_TRUE(console_->identifierLog().empty());
  EXPECT_EQ(console_->dynamicLabel()->text(), label);
}

TEST_F(DebugConsoleTest, IdentifierLogsAndTheirLabel) {
  start(1);
  console_ = YLDebugConsole::create();
  // The number does not fit in 32 bits, so a narrower conversion would show here.
  console_->addLogToId("net", "请求 %lld", 123456789012LL);
  console_->addLogToId("db", "opened");
  console_->addLogToId("net", "answer %d", 0);
  EXPECT_EQ(console_->dynamicLabel()->text(), "[net]answer 0");  // no time stamp on the label
  ASSERT_EQ(console_->identifierLog().size(), 2u);
  EXPECT_EQ(console_->identifierLog().at("net"),
            (std::vector<std::string>{"[26-3-4 5:6:7]请求 123456789012", "[26-3-4 5:6:7]answer 0"}));
  EXPECT_TRUE(console_->dynamicLog().empty());
  for (int i = 0; i < 150; ++i) console_->addLogToId("db", "row %d", i);
  // With "opened" that makes 151 lines, of which 101 stay: the limit holds for an identifier's
  // list as well.
  EXPECT_EQ(console_->identifierLog().at("db").size(), 101u);
  EXPECT_EQ(console_->identifierLog().at("db").back(), "[26-3-4 5:6:7]row 149");
}

TEST_F(DebugConsoleTest, AttributeLabel) {
  start(1);
  console_ = YLDebugConsole::create();
  struct Case {
    std::map<std::string, std::string> set;
    std::string label;
  };
  // The cases build on one another, as they share one console. The label lists attributes in key
  // order and cuts a key to two characters, not bytes: "users" becomes "us" and "网络状态" becomes
  // "网络". Setting "u" again replaces its value.
  const Case cases[] = {
      {{{"u", "1"}}, "[u:1]"},
      {{{"users", "42"}}, "[u:1][us:42]"},
      {{{"网络状态", "WiFi"}, {"ab", "x"}}, "[ab:x][u:1][us:42][网络:WiFi]"},
      {{{"u", "2"}}, "[ab:x][u:2][us:42][网络:WiFi]"},
  };
  for (const auto& c : cases) {
    if (c.set.size() == 1) {
      // The value is the first argument and the key the second, the reverse of the map's pair.
      console_->updateLogAttribute(c.set.begin()->second, c.set.begin()->first);
    } else {
      console_->updateLogAttributes(c.set);
    }
    EXPECT_EQ(console_->staticLabel()->text(), c.label);
  }
  console_->clearAllLog();
  EXPECT_TRUE(console_->staticLog().empty());
  EXPECT_EQ(console_->staticLabel()->text(), "[ab:x][u:2][us:42][网络:WiFi]");  // the label keeps its text
}

TEST_F(DebugConsoleTest, BrowserSectionsRowsAndClearing) {
  start(3);
  console_ = YLDebugConsole::create();
  console_->addLog("启动完成，耗时 %.1f 秒", 1.25);
  console_->addLog("a long line %@", std::string(300, 'x'));
  console_->addLogToId("push", "token %@", "abc");
  console_->addLogToId("net", "GET %@", "/2/statuses");
  console_->updateLogAttributes({{"uid", "1001"}, {"net", "wifi"}});
  settle();

  // The log view from a tap on the right half.
  pf::ui::TouchInjector touches(window_, clock_);
  // The strip covers y 20 to 35 and its log part starts at x 307.2 (0.3 * 1024), so this point
  // hits the log side; x 100 further down hits the attribute side.
  touches.tap({600, 27});
  settle();
  auto alert = pf::ui::AlertView::visibleAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert, console_->browserAlert());
  EXPECT_EQ(alert->title(), "console");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "cance");
  EXPECT_FALSE(console_->isShowStatic());
  EXPECT_EQ(alert->frame(), Rect(0, 0, 1024, 768));
  // This reference is used again after the browser has closed and reopened, so the console has to
  // keep the same table throughout.
  auto& table = *console_->logTableView();
  EXPECT_EQ(table.frame(), Rect(0, 0, 1024, 0.95 * 768));
  // The common log comes first, then the identifiers in key order: "net" precedes "push" although
  // "push" was logged earlier.
  ASSERT_EQ(table.numberOfSections(), 3);
  EXPECT_EQ(console_->titleForHeaderInSection(table, 0), "common log");
  EXPECT_EQ(console_->titleForHeaderInSection(table, 1), "net");
  EXPECT_EQ(console_->titleForHeaderInSection(table, 2), "push");
  EXPECT_EQ(table.numberOfRowsInSection(0), 2);
  EXPECT_EQ(table.numberOfRowsInSection(1), 1);
  // 1.25 is exact in binary, and the tie rounds to the even digit, giving 1.2.
  EXPECT_EQ(cellText(cell(0, 0)), "[26-3-4 5:6:7]启动完成，耗时 1.2 秒");
  EXPECT_EQ(cellText(cell(0, 2)), "[26-3-4 5:6:7]token abc");
  EXPECT_EQ(cell(0, 2)->textLabel()->text(), "");
  // Section 3 is past the end and section 0 belongs to the common log, so neither has an
  // identifier's list.
  EXPECT_FALSE(console_->identifierLogArrayAtIndex(3));
  EXPECT_FALSE(console_->identifierLogArrayAtIndex(0));
  // Row heights follow the text: a long line takes more lines of the 12-point font.
  const double shortRow = *console_->heightForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(0, 0));
  const double longRow = *console_->heightForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(1, 0));
  EXPECT_GT(shortRow, 16 + 10);  // one line of text and the text view's insets
  EXPECT_LT(shortRow, 16 + 20);
  // The fixed 16 points are taken off before scaling, so text heights are compared: a short row of
  // 30 would require more than 16 + 5 * 14 = 86.
  EXPECT_GT(longRow, 16 + 5 * (shortRow - 16));
  // The alert is drawn in its own window, so that one is rendered rather than window_.
  pf::ui::Renderer::writePNG(*alert->window(), artefact("debug_console_browser_landscape.png"));

  // Clear All empties the logs of this view only.
  auto clear = console_->browserClearButton();
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->frame(), Rect(0, 0.95 * 768, 512, 0.05 * 768));
  clear->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  EXPECT_EQ(console_->dynamicLabel()->text(), "empty");
  EXPECT_TRUE(console_->dynamicLog().empty());
  EXPECT_TRUE(console_->identifierLog().empty());
  EXPECT_EQ(console_->staticLog().size(), 2u);
  // The common log keeps its section even when it has no lines.
  EXPECT_EQ(table.numberOfSections(), 1);

  // Back to program closes it; rotating with the browser open closes it too.
  auto back = console_->browserBackButton();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->frame(), Rect(512, 0.95 * 768, 512, 0.05 * 768));
  back->sendActionsForControlEvents(pf::ui::kControlEventTouchUpInside);
  clock_->advance(1);
  EXPECT_FALSE(pf::ui::AlertView::visibleAlert());

  // The attribute view from the left half.
  touches.tap({100, 27});
  settle();
  ASSERT_TRUE(console_->browserAlert());
  EXPECT_TRUE(console_->isShowStatic());
  EXPECT_EQ(table.numberOfSections(), 1);
  EXPECT_EQ(console_->titleForHeaderInSection(table, 0), "attribute log");
  EXPECT_EQ(table.numberOfRowsInSection(0), 2);
  EXPECT_EQ(*console_->heightForRowAtIndexPath(table, pf::ui::IndexPath::indexPathForRow(1, 0)), 44);
  // Attribute rows are in key order as well, so "net" is row 0 and "uid" row 1.
  auto row = cell(1, 0);
  EXPECT_EQ(row->textLabel()->text(), "uid");
  EXPECT_EQ(row->detailTextLabel()->text(), "1001");
  EXPECT_EQ(cellText(row), "");
  pf::ui::Application::sharedApplication().setStatusBarOrientation(1);
  clock_->advance(1);
  EXPECT_FALSE(pf::ui::AlertView::visibleAlert());
  EXPECT_EQ(console_->contentView()->frame(), Rect(0, 20, 768, 15));
}

TEST_F(DebugConsoleTest, AlertLineBlinksUntilTheBrowserOpens) {
  start(1);
  console_ = YLDebugConsole::create();
  const auto& cover = console_->alertView();
  console_->addAlertLogToId("crash", "report %d pending", 3);
  EXPECT_EQ(console_->dynamicLabel()->text(), "[crash]report 3 pending");
  EXPECT_EQ(console_->identifierLog().at("crash").size(), 1u);
  ASSERT_TRUE(cover->layer()->animationForKey("alert"));
  EXPECT_EQ(cover->backgroundColor(), pf::gfx::Color::red());
  // Reads the presentation layer, which holds the value at this moment of the animation.
  auto opacityAt = [&] { return cover->layer()->presentation().opacity; };
  EXPECT_NEAR(opacityAt(), 0, 0.01);
  clock_->advance(0.5);
  EXPECT_NEAR(opacityAt(), 0.45, 0.01);  // ease-in-ease-out is half way at half time
  clock_->advance(0.5);
  EXPECT_NEAR(opacityAt(), 0.9, 0.01);
  clock_->advance(0.5);
  EXPECT_NEAR(opacityAt(), 0.45, 0.01);  // reversing
  // This brings the total to 101 seconds. A blink takes two seconds, up and back, so an odd second
  // falls on the peak.
  clock_->advance(99.5);
  EXPECT_NEAR(opacityAt(), 0.9, 0.01);  // without end
  pf::ui::Renderer::writePNG(*window_, artefact("debug_console_strip_blink_portrait.png"));

  // Another colour replaces the running blink.
  console_->addAlertFullLogToId("crash", std::string("again"), pf::gfx::Color::orange());
  EXPECT_EQ(cover->backgroundColor(), pf::gfx::Color::orange());
  // The old blink was at its peak of 0.9, so a reading of 0 shows that the new one started from
  // the beginning.
  EXPECT_NEAR(opacityAt(), 0, 0.01);

  console_->showLogTableView();
  settle();
  EXPECT_FALSE(cover->layer()->animationForKey("alert"));
  // With the animation gone, the layer's own opacity of 0 shows again and the cover is invisible.
  EXPECT_EQ(opacityAt(), 0);
  // Closed without animation, so that no alert is still open when TearDown starts.
  console_->browserAlert()->dismissWithClickedButtonIndex(0, false);
}

}  // namespace
