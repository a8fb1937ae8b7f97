// The inspection of what windows show: views with frames on the screen and
// their texts, custom-drawn text, pages, alerts, dimming, the keyboard, and
// the atomic rewrite of the file only when something changed.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "UiTestSupport.h"
#include "pf/core/Paths.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/ActivityIndicatorView.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Button.h"
#include "pf/ui/Inspector.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/ScrollView.h"
#include "pf/ui/TextField.h"
#include "pf/ui/ViewController.h"

namespace pf::ui::testing {
namespace {

namespace fs = std::filesystem;

// Draws its text itself, as message rows do.
struct InspectedDrawingView : View {
  using View::View;
  std::string text;
  void drawRect(pf::gfx::BitmapContext& ctx, const pf::gfx::Rect&) override {
    pf::gfx::drawText(ctx, text, pf::gfx::Point{4, 2}, *pf::gfx::Font::systemFont(14), pf::gfx::Color::black());
  }
};

struct InspectedPage : ViewController {};

std::string readInspection(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class InspectorTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = makeWindow();
    page_ = std::make_shared<InspectedPage>();
    ViewController::setRootViewController(window_, page_);
    page_->view()->setFrame(window_->bounds());
    settle();
  }
  std::string describe() {
    const std::vector<std::shared_ptr<Window>> windows{window_};
    return Inspector::describe(windows, Inspector::drawnTexts(windows), 7);
  }
  std::shared_ptr<Window> window_;
  std::shared_ptr<InspectedPage> page_;
};

TEST_F(InspectorTest, ViewsOnScreenWithFramesTextsAndTheirPage) {
  auto panel = std::make_shared<View>(R(100, 200, 300, 400));
  page_->view()->addSubview(panel);
  auto label = std::make_shared<Label>(R(10, 20, 200, 30));
  label->setText("转发 \"引号\"");
  panel->addSubview(label);
  auto button = std::make_shared<Button>(R(10, 60, 80, 40));
  button->setTitle("发送", 0);
  button->setEnabled(false);
  panel->addSubview(button);
  auto password = std::make_shared<TextField>(R(10, 110, 200, 30));
  password->setSecureTextEntry(true);
  password->setText("sample123");
  panel->addSubview(password);
  auto gone = std::make_shared<View>(R(0, 0, 50, 50));
  gone->setHidden(true);
  auto inside = std::make_shared<Label>(R(0, 0, 50, 20));
  inside->setText("藏起来的");
  gone->addSubview(inside);
  panel->addSubview(gone);
  auto offScreen = std::make_shared<Label>(R(2000, 0, 50, 20));
  offScreen->setText("在屏幕外");
  panel->addSubview(offScreen);
  auto drawn = std::make_shared<InspectedDrawingView>(R(10, 150, 280, 40));
  drawn->text = "自己画的字";
  panel->addSubview(drawn);

  const std::string d = describe();
  EXPECT_NE(d.find("{\"serial\":7,\"screen\":{\"width\":768,\"height\":1024,\"orientation\":\"portrait\""),
            std::string::npos)
      << d;
  // Frames are in screen points; the label's text is escaped.
  EXPECT_NE(d.find("\"class\":\"pf::ui::Label\",\"frame\":[110,220,200,30],\"interactive\":false,\"text\":\"转发 \\\"引号\\\"\""),
            std::string::npos)
      << d;
  EXPECT_NE(d.find("\"frame\":[110,260,80,40],\"title\":\"发送\",\"enabled\":false"), std::string::npos) << d;
  // A password shows as dots only.
  EXPECT_EQ(d.find("sample123"), std::string::npos) << d;
  EXPECT_NE(d.find("\"text\":\"•••••••••\",\"secure\":true"), std::string::npos) << d;
  // A hidden view is listed, what it holds is not; nor is what lies off the screen.
  EXPECT_NE(d.find("\"frame\":[100,200,50,50],\"hidden\":true"), std::string::npos) << d;
  EXPECT_EQ(d.find("藏起来的"), std::string::npos) << d;
  EXPECT_EQ(d.find("在屏幕外"), std::string::npos) << d;
  // The page and the view it owns.
  EXPECT_NE(d.find("\"controllers\":[{\"class\":\"pf::ui::testing::(anonymous namespace)::InspectedPage\""),
            std::string::npos)
      << d;
  // Text a view draws itself is among the drawn lines, in screen points.
  const auto line = d.find("{\"text\":\"自己画的字\",\"frame\":[114,352,");
  EXPECT_NE(line, std::string::npos) << d;
  EXPECT_GT(d.find("\"texts\":["), d.find("\"views\":["));
  EXPECT_NE(d.find("\"dimmed\":false"), std::string::npos);
  EXPECT_NE(d.find("\"keyboard\":{\"visible\":false}"), std::string::npos);
}

TEST_F(InspectorTest, AlertsDimmingLayersAndTheKeyboard) {
  auto field = std::make_shared<TextField>(R(10, 10, 200, 30));
  field->setText("abc");
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  page_->view()->addSubview(field);
  EXPECT_EQ(Inspector::describe({window_}, {}, 1).find("\"clearButton\""), std::string::npos);
  ASSERT_TRUE(field->becomeFirstResponder());
  advance(1);
  {
    const std::string d = Inspector::describe({window_}, {}, 1);
    EXPECT_NE(d.find("\"keyboard\":{\"visible\":true,\"frame\":[0,760,768,264]}"), std::string::npos) << d;
    EXPECT_NE(d.find("\"firstResponder\":{\"class\":\"pf::ui::TextField\""), std::string::npos) << d;
    // The field's clear button, where a finger finds it, while it edits.
    EXPECT_NE(d.find("\"clearButton\":["), std::string::npos) << d;
  }
  auto dim = std::make_shared<View>(window_->bounds());
  dim->setBackgroundColor(pf::gfx::Color::black().withAlpha(0.4));
  window_->addSubview(dim);
  auto alert = std::make_shared<AlertView>("登录失败", "密码错误", std::weak_ptr<AlertViewDelegate>{}, "确定",
                                           std::vector<std::string>{});
  alert->show();
  advance(1);
  std::vector<std::shared_ptr<Window>> windows{window_};
  for (const auto& w : Application::sharedApplication().windows())
    if (w != window_ && w->windowLevel() >= kWindowLevelAlert) windows.push_back(w);
  ASSERT_EQ(windows.size(), 2u);
  const std::string d = Inspector::describe(windows, {}, 1);
  EXPECT_NE(d.find("\"dimmed\":true"), std::string::npos) << d;
  EXPECT_NE(d.find("\"title\":\"登录失败\",\"message\":\"密码错误\",\"buttons\":[{\"title\":\"确定\",\"frame\":["),
            std::string::npos)
      << d;
  // The alert's own frame, after its buttons: centred below the status bar.
  EXPECT_NE(d.find("}],\"frame\":[242,458,284,128]}"), std::string::npos) << d;
  // The alert took the field's focus and the keyboard while it shows.
  EXPECT_NE(d.find("\"keyboard\":{\"visible\":false}"), std::string::npos) << d;
  EXPECT_EQ(d.find("\"firstResponder\""), std::string::npos) << d;
  // Only the windows given are described: without the alert's there is no alert.
  EXPECT_NE(Inspector::describe({window_}, {}, 1).find("\"alerts\":[]"), std::string::npos);
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_TRUE(field->isFirstResponder()) << "the field has the focus back";
}

// A reader that taps what it read must know the screen has come to rest.
TEST_F(InspectorTest, MovingWhileAListScrollsOrAViewAnimatesButNotForASpinner) {
  auto moving = [&] { return describe().find("\"moving\":true") != std::string::npos; };
  auto spinner = std::make_shared<ActivityIndicatorView>(R(10, 10, 20, 20), ActivityIndicatorViewStyle::Gray);
  page_->view()->addSubview(spinner);
  spinner->startAnimating();
  settle();
  EXPECT_FALSE(moving()) << describe();

  auto list = std::make_shared<ScrollView>(R(0, 100, 300, 400));
  list->setContentSize({300, 2000});
  page_->view()->addSubview(list);
  list->setContentOffset({0, 600}, true);
  settle();
  EXPECT_TRUE(moving());
  EXPECT_NE(describe().find("\"class\":\"pf::ui::ScrollView\",\"frame\":[0,100,300,400],\"moving\":true"),
            std::string::npos)
      << describe();
  advance(2);
  settle();
  EXPECT_FALSE(moving()) << describe();

  auto panel = std::make_shared<View>(R(0, 0, 100, 100));
  page_->view()->addSubview(panel);
  View::animateWithDuration(0.3, [panel] { panel->setFrame(R(200, 0, 100, 100)); });
  settle();
  EXPECT_TRUE(moving());
  advance(1);
  settle();
  EXPECT_FALSE(moving()) << describe();
}

TEST_F(InspectorTest, TheFileIsRewrittenWholeOnlyWhenTheDescriptionChanges) {
  // In the test's scratch home, never in the folder the test was started from.
  const fs::path dir = fs::path(pf::core::Paths::tmp()) / "inspector-file";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "screen.json";
  Inspector inspector(file.string());
  auto label = std::make_shared<Label>(R(10, 10, 200, 30));
  label->setText("一");
  page_->view()->addSubview(label);
  EXPECT_TRUE(inspector.update({window_}, true));
  EXPECT_NE(readInspection(file).find("{\"serial\":1,"), std::string::npos);
  EXPECT_FALSE(inspector.update({window_}, true));
  EXPECT_FALSE(inspector.update({window_}, false));
  label->setText("二");
  EXPECT_TRUE(inspector.update({window_}, true));
  const std::string second = readInspection(file);
  EXPECT_NE(second.find("{\"serial\":2,"), std::string::npos);
  EXPECT_NE(second.find("{\"text\":\"二\",\"frame\":"), std::string::npos) << second;
  EXPECT_EQ(inspector.writes(), 2u);
  // The pointer the host saw is part of the description: a move alone rewrites it.
  EXPECT_EQ(second.find("\"pointer\""), std::string::npos) << second;
  inspector.setPointer({12, 3});
  EXPECT_TRUE(inspector.update({window_}, false));
  EXPECT_NE(readInspection(file).find("\"pointer\":[12,3]"), std::string::npos) << readInspection(file);
  EXPECT_FALSE(inspector.update({window_}, false));
  inspector.setPointer({13, 3});
  EXPECT_TRUE(inspector.update({window_}, false));
  EXPECT_NE(readInspection(file).find("\"pointer\":[13,3]"), std::string::npos);
  EXPECT_EQ(inspector.writes(), 4u);
  // Nothing but the file is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  // A folder that is not there: nothing written, and no error thrown.
  Inspector nowhere((dir / "missing" / "screen.json").string());
  EXPECT_FALSE(nowhere.update({window_}, false));
  EXPECT_EQ(nowhere.writes(), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pf::ui::testing
