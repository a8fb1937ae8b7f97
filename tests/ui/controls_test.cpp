// Controls: buttons through injected touches, labels, image views and text fields.
#include <algorithm>
#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "pf/core/NotificationCenter.h"
#include "pf/gfx/Image.h"
#include "pf/ui/Button.h"
#include "pf/ui/ImageView.h"
#include "pf/ui/Keyboard.h"
#include "pf/ui/Label.h"
#include "pf/ui/TextField.h"
#include "pf/ui/Renderer.h"
#include "pf/ui/TouchInjector.h"

namespace pf::ui::testing {
namespace {

using pf::gfx::Color;
using pf::gfx::Point;
using pf::gfx::Rect;
using pf::gfx::Size;

// Exercises the controls end to end: a window from the fixture receives injected touches, and the
// tests check events, geometry, text and rendered pixels. Outcomes are gathered by recorders,
// delegates and notification observers, then compared as ordered lists, so both the order and the
// absence of extra events matter. Time moves only where a test advances the fixture's clock, which
// makes animation frames predictable. Drawing is checked by rendering a view tree over a white
// root and sampling colours, since white showing through reveals fading. Many steps build on the
// state left by the step before, so reordering them changes what is tested.
class ControlsTest : public UiTest {};

// Keeps the events in order of arrival, so a test can compare a whole sequence and catch a surplus
// event as well as a missing one.
struct Recorder {
  std::vector<unsigned> events;
  // The handler captures a raw this, while self is the weak token the control holds for it; self
  // must therefore own this same Recorder. The handler is not told which event fired, so each
  // event gets its own registration with its value captured in e.
  void watch(Control& c, const std::shared_ptr<Recorder>& self) {
    for (unsigned e : {kControlEventTouchDown, kControlEventTouchUpInside, kControlEventTouchUpOutside,
                       kControlEventTouchDragExit, kControlEventTouchDragEnter, kControlEventTouchCancel})
      c.addTarget(std::weak_ptr<const void>(self), [this, e](Control&, const Event*) { events.push_back(e); }, e);
  }
};

TEST_F(ControlsTest, ButtonSendsTouchEventsForInsideAndOutsideReleases) {
  auto window = makeWindow();
  auto button = std::make_shared<Button>(R(100, 100, 100, 40));
  window->addSubview(button);
  auto rec = std::make_shared<Recorder>();
  rec->watch(*button, rec);
  TouchInjector touch(window, clock_);

  // The button covers x 100 to 200 and y 100 to 140, so this point is its centre.
  touch.tap(Point{150, 120});
  EXPECT_EQ(rec->events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchUpInside}));
  EXPECT_FALSE(button->isHighlighted());

  // Down inside, dragged far away (beyond the tracking slop), lifted outside.
  rec->events.clear();
  int id = touch.down(Point{150, 120});
  EXPECT_TRUE(button->isHighlighted());
  // The bottom edge is at 140, so y 400 lies 260 points below it.
  touch.move(id, Point{150, 400});
  EXPECT_FALSE(button->isHighlighted());
  // The lift takes no point of its own: the touch ends where the last move left it, here outside.
  touch.up(id);
  EXPECT_EQ(rec->events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchDragExit,
                                                kControlEventTouchUpOutside}));

  // A short slide off the edge still counts as inside.
  rec->events.clear();
  id = touch.down(Point{150, 120});
  // Only 10 points below the bottom edge at 140, unlike the 260 of the earlier drag.
  touch.move(id, Point{150, 150});
  touch.up(id);
  // Only the last event is compared, which leaves open whether the slide also sent drag events.
  EXPECT_EQ(rec->events.back(), kControlEventTouchUpInside);

  // Disabled: the touch passes through; a dead target is skipped.
  rec->events.clear();
  button->setEnabled(false);
  touch.tap(Point{150, 120});
  EXPECT_TRUE(rec->events.empty());
  button->setEnabled(true);
  int calls = 0;
  {
    // The owner dies with this block, so the button is left with an expired token. The counter
    // lives outside the block because the handler refers to it and it is read after the tap.
    auto owner = std::make_shared<int>(0);
    button->addTarget(std::weak_ptr<const void>(owner), [&](Control&, const Event*) { ++calls; },
                      kControlEventTouchUpInside);
  }
  touch.tap(Point{150, 120});
  EXPECT_EQ(calls, 0);
  // The recorder still gets its event, so the expired target does not stop delivery to the live
  // one.
  EXPECT_EQ(rec->events.back(), kControlEventTouchUpInside);
}

TEST_F(ControlsTest, ButtonStatesFallBackToNormalAndPlaceContentByInsets) {
  auto b = std::make_shared<Button>(R(0, 0, 200, 50));
  b->setTitle("Send", kControlStateNormal);
  b->setTitle("Sending", kControlStateSelected);
  b->setTitleColor(Color::red(), kControlStateNormal);
  auto icon = pf::gfx::Image::filled(20, 20, Color::blue());
  b->setImage(icon, kControlStateNormal);
  EXPECT_EQ(b->currentTitle(), "Send");
  b->setHighlighted(true);
  EXPECT_EQ(b->currentTitle(), "Send");  // highlighted has none of its own
  EXPECT_EQ(b->currentTitleColor(), Color::red());
  b->setHighlighted(false);
  b->setSelected(true);
  EXPECT_EQ(b->currentTitle(), "Sending");
  // Back to the normal state before measuring, so that the title rectangle is that of "Send" and
  // not of "Sending".
  b->setSelected(false);

  // Layout goes in two steps: the bounds less the content insets give the content rectangle, and
  // the image and title are placed within that.
  const auto content = b->contentRectForBounds(b->bounds());
  const auto img = b->imageRectForContentRect(content);
  const auto title = b->titleRectForContentRect(content);
  // Image then title, centred together.
  EXPECT_DOUBLE_EQ(img.size.width, 20);
  EXPECT_DOUBLE_EQ(title.minX(), img.maxX());
  // Equal gaps on the left of the image and the right of the title show that the pair is centred
  // as one block.
  EXPECT_NEAR(img.minX() - content.minX(), content.maxX() - title.maxX(), 1.0);
  b->setImageEdgeInsets({0, 0, 0, 10});
  // The fourth inset is the right one: it moves the image left by the full 10, not by half of it.
  EXPECT_DOUBLE_EQ(b->imageRectForContentRect(content).minX(), img.minX() - 10);
  b->setContentHorizontalAlignment(ControlContentHorizontalAlignment::Left);
  b->setContentEdgeInsets({0, 8, 0, 0});
  EXPECT_DOUBLE_EQ(b->contentRectForBounds(b->bounds()).minX(), 8);
  // The image's right inset of 10 is still set, so the image starts at -2, outside the content
  // rectangle; insets are not clamped to it.
  EXPECT_DOUBLE_EQ(b->imageRectForContentRect(b->contentRectForBounds(b->bounds())).minX(), 8 - 10);
  // An absent title removes the selected state's own entry, so the selected button falls back to
  // the normal title.
  b->setTitle(std::nullopt, kControlStateSelected);
  b->setSelected(true);
  EXPECT_EQ(b->currentTitle(), "Send");
}

// A disabled button shows its picture faded unless it has a picture of its
// own for the disabled state; enabled again, it is drawn as before.
TEST_F(ControlsTest, ADisabledButtonShowsItsPictureFaded) {
  auto root = std::make_shared<View>(R(0, 0, 40, 40));
  // White behind a black picture turns opacity into a number: at opacity a the red channel reads 1
  // - a, so 0 is fully opaque. The bounds 0.4 and 0.9 below thus accept an opacity between 0.1 and
  // 0.6.
  root->setBackgroundColor(Color::white());
  auto b = std::make_shared<Button>(R(0, 0, 40, 40));
  b->setImage(pf::gfx::Image::filled(20, 20, Color::black()), kControlStateNormal);
  root->addSubview(b);
  // Renders anew on each call, so every reading reflects the button's state at that moment.
  auto centre = [&] { return Renderer::renderView(*root)->pixelColor(20, 20).r; };
  EXPECT_LT(centre(), 0.05);
  b->setEnabled(false);
  EXPECT_GT(centre(), 0.4);
  EXPECT_LT(centre(), 0.9);
  b->setEnabled(true);
  EXPECT_LT(centre(), 0.05);
  // A picture of the disabled state is shown as it is.
  b->setImage(pf::gfx::Image::filled(20, 20, Color::blue()), kControlStateDisabled);
  b->setEnabled(false);
  const auto own = Renderer::renderView(*root)->pixelColor(20, 20);
  // Blue has no red of its own, so any fading over white would raise this channel.
  EXPECT_LT(own.r, 0.05);
  EXPECT_GT(own.b, 0.95);
}

TEST_F(ControlsTest, LabelSizesLinesShrinkingAndTruncation) {
  auto label = std::make_shared<Label>(R(0, 0, 100, 30));
  label->setFont(pf::gfx::Font::systemFont(17));
  const double line = label->font()->lineHeight();
  label->setText("The quick brown fox jumps over the lazy dog again and again");
  // One line: the whole text's width when unconstrained, the width given otherwise.
  const Size oneLine = label->sizeThatFits(Size{0, 0});
  // A zero in the size means no limit in that direction.
  EXPECT_GT(oneLine.width, 300);
  EXPECT_NEAR(oneLine.height, std::ceil(line), 1);
  EXPECT_LE(label->sizeThatFits(Size{100, 0}).width, 100);
  // Two lines at most, as many as needed with 0.
  label->setNumberOfLines(2);
  EXPECT_NEAR(label->sizeThatFits(Size{100, 0}).height, 2 * line, 2);
  label->setNumberOfLines(0);
  EXPECT_GT(label->sizeThatFits(Size{100, 0}).height, 3 * line);
  // Shrinking stops at the minimum size.
  label->setNumberOfLines(1);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumFontSize(10);
  // The text is over 300 wide at 17 points and the label is 100 wide, so fitting would need less
  // than about 5.7 points; the minimum of 10 wins.
  EXPECT_DOUBLE_EQ(label->displayFont()->pointSize(), 10);
  label->setText("Hi");
  // The display size follows the current text, so a short text returns to the full 17 after an
  // earlier one was shrunk.
  EXPECT_DOUBLE_EQ(label->displayFont()->pointSize(), 17);

  // Tail truncation keeps the ink inside the label and ends in an ellipsis
  // while clipping runs the text to the edge.
  auto root = std::make_shared<View>(R(0, 0, 200, 40));
  root->setBackgroundColor(Color::white());
  // The label is 120 wide in a root of 200, which leaves 80 white columns where text running past
  // its edge would show up.
  auto l = std::make_shared<Label>(R(0, 0, 120, 40));
  l->setText("WWWWWWWWWWWWWWWWWWWWWWWW");
  l->setLineBreakMode(pf::gfx::LineBreakMode::TruncateTail);
  root->addSubview(l);
  // The ink's right end and its height over the last few columns: an
  // ellipsis is a row of dots, a letter is tall.
  auto inkEnd = [&](int* tallness) {
    auto img = Renderer::renderView(*root);
    // With no ink at all this stays -1, the second scan is skipped and the tallness comes out as
    // -40, so the caller's lower bounds fail.
    int last = -1;
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < 40; ++y)
        if (img->pixelColor(x, y).r < 0.5) last = x;
    int top = 40, bottom = -1;
    // Looks at up to five columns ending at the last inked one, enough to tell a dot from part of
    // a letter.
    for (int x = std::max(0, last - 4); x <= last; ++x)
      for (int y = 0; y < 40; ++y)
        if (img->pixelColor(x, y).r < 0.5) top = std::min(top, y), bottom = std::max(bottom, y);
    *tallness = bottom - top + 1;
    return last;
  };
  int truncatedTall = 0, clippedTall = 0;
  // Must be measured before the mode changes, because the helper renders the label as it currently
  // is.
  const int truncatedEnd = inkEnd(&truncatedTall);
  l->setLineBreakMode(pf::gfx::LineBreakMode::Clip);
  const int clippedEnd = inkEnd(&clippedTall);
  EXPECT_GT(truncatedEnd, 60);
  EXPECT_LT(truncatedEnd, 120);
  EXPECT_LT(clippedEnd, 120);
  EXPECT_LE(truncatedTall, 4);
  EXPECT_GE(clippedTall, 8);
}

TEST_F(ControlsTest, ImageViewContentModesAndFrameAnimationOnTheClock) {
  const auto b = R(0, 0, 100, 50);
  // The smaller of 100/20 and 50/20 is 2.5, giving 50 by 50, centred at x (100 - 50) / 2 = 25.
  EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFit, Size{20, 20}, b), R(25, 0, 50, 50));
  // The larger ratio, 5, gives 100 by 100; centring it in a height of 50 puts y at -25.
  EXPECT_EQ(rectForContentMode(ContentMode::ScaleAspectFill, Size{20, 20}, b), R(0, -25, 100, 100));
  EXPECT_EQ(rectForContentMode(ContentMode::Center, Size{20, 20}, b), R(40, 15, 20, 20));
  EXPECT_EQ(rectForContentMode(ContentMode::BottomRight, Size{20, 20}, b), R(80, 30, 20, 20));
  EXPECT_EQ(rectForContentMode(ContentMode::ScaleToFill, Size{20, 20}, b), b);

  auto window = makeWindow();
  auto iv = std::make_shared<ImageView>(R(0, 0, 10, 10));
  window->addSubview(iv);
  std::vector<ImageRef> frames{pf::gfx::Image::filled(2, 2, Color::red()), pf::gfx::Image::filled(2, 2, Color::green()),
                               pf::gfx::Image::filled(2, 2, Color::blue())};
  iv->setAnimationImages(frames);
  // The duration covers one pass over all three frames, so each lasts 0.1 and two passes end at
  // 0.6.
  iv->setAnimationDuration(0.3);
  iv->setAnimationRepeatCount(2);
  iv->startAnimating();
  EXPECT_EQ(iv->currentAnimationFrame(), 0);
  // 0.15 is the middle of frame 1, away from the frame boundaries where rounding could pick a
  // neighbour.
  advance(0.15);
  EXPECT_EQ(iv->currentAnimationFrame(), 1);
  // 0.45 in total is 0.15 into the second pass, hence frame 1 again.
  advance(0.3);
  EXPECT_EQ(iv->currentAnimationFrame(), 1);  // second pass
  EXPECT_EQ(iv->displayedImage(), frames[1]);
  // 0.75 in total is past the end at 0.6; the frame index is then -1.
  advance(0.3);
  EXPECT_FALSE(iv->isAnimating());
  EXPECT_EQ(iv->currentAnimationFrame(), -1);
}

struct Filter : TextFieldDelegate {
  std::vector<std::string> asked;
  bool returns = false;
  bool shouldChangeCharactersInRange(TextField& f, TextRange16 range, const std::string& text) override {
    // Recorded as location+length:text before any decision, so refused changes are listed too.
    asked.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) + ":" + text);
    // At most 5 UTF-16 units, no digits.
    if (text.find_first_of("0123456789") != std::string::npos) return false;
    // The length the text would have afterwards: "微博ab" is 4 units, so inserting "cd" gives 4 - 0
    // + 2 = 6 and is refused.
    return utf16Length(f.text()) - range.length + utf16Length(text) <= 5;
  }
  bool textFieldShouldReturn(TextField&) override { return returns; }
};

TEST_F(ControlsTest, TextFieldFiltersChangesPostsNotificationsAndShowsTheKeyboard) {
  auto window = makeWindow();
  auto field = std::make_shared<TextField>(R(10, 10, 200, 31));
  window->addSubview(field);
  auto filter = std::make_shared<Filter>();
  field->setDelegate(filter);
  std::vector<std::string> posts;
  auto& nc = pf::core::NotificationCenter::defaultCenter();
  auto owner = std::make_shared<int>(0);
  // All four notifications go into one list, so their order relative to each other is checked, not
  // just their number.
  for (const char* n : {kTextFieldTextDidBeginEditingNotification, kTextFieldTextDidChangeNotification,
                        kTextFieldTextDidEndEditingNotification, kKeyboardWillShowNotification})
    nc.addObserver(owner, n, [&posts](const pf::core::Notification& note) { posts.push_back(note.name); });

  TouchInjector touch(window, clock_);
  touch.tap(Point{50, 25});
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(Application::sharedApplication().keyboard().isVisible());

  // Two UTF-16 units though six bytes in UTF-8; ranges and the limit count units.
  EXPECT_TRUE(field->insertText("微博"));
  EXPECT_FALSE(field->insertText("7"));
  EXPECT_TRUE(field->insertText("ab"));
  EXPECT_FALSE(field->insertText("cd"));  // would make 6 units
  EXPECT_EQ(field->text(), "微博ab");
  // Selects the second character, so the next insert replaces it: 4 - 1 + 1 = 4 units, within the
  // limit.
  field->setSelectedRange({1, 1});
  EXPECT_TRUE(field->insertText("x"));
  EXPECT_EQ(field->text(), "微xab");
  EXPECT_TRUE(field->deleteBackward());
  EXPECT_EQ(field->text(), "微ab");
  EXPECT_EQ(field->selectedRange(), (TextRange16{1, 0}));
  EXPECT_EQ(filter->asked.front(), "0+0:微博");
  // Deleting backward reaches the delegate as an empty replacement of the unit before the caret.
  EXPECT_EQ(filter->asked.back(), "1+1:");

  // Return asks the delegate; code changes post nothing.
  EXPECT_FALSE(field->returnKey());
  field->setText("set");
  field->setSecureTextEntry(true);
  // One mark for each of the three characters of "set".
  EXPECT_EQ(field->displayText(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(Application::sharedApplication().keyboard().isVisible());
  // The four changes are the two accepted inserts, the replacement by "x" and the deletion; the
  // refused inserts and setText add none.
  EXPECT_EQ(posts, (std::vector<std::string>{kKeyboardWillShowNotification, kTextFieldTextDidBeginEditingNotification,
                                             kTextFieldTextDidChangeNotification, kTextFieldTextDidChangeNotification,
                                             kTextFieldTextDidChangeNotification, kTextFieldTextDidChangeNotification,
                                             kTextFieldTextDidEndEditingNotification}));
  // The handlers refer to the local list, so they are taken off the default center before the test
  // returns.
  nc.removeObserver(owner);
}

// Counts every request, refused ones included, so a test can tell a refused clear from one that
// was never asked for.
struct ClearCounter : TextFieldDelegate {
  int asked = 0;
  bool allow = true;
  bool textFieldShouldClear(TextField&) override {
    ++asked;
    return allow;
  }
};

// A disabled button shows its background dimmed unless it has a background
// of its own for the disabled state.
TEST_F(ControlsTest, DisabledButtonDimsItsBackgroundUnlessItHasOneForThatState) {
  auto root = std::make_shared<View>(R(0, 0, 100, 40));
  root->setBackgroundColor(Color::white());
  auto b = Button::buttonWithType(ButtonType::Custom);
  b->setFrame(R(0, 0, 100, 40));
  b->setBackgroundImage(pf::gfx::Image::filled(100, 40, Color::rgb255(200, 0, 0)), kControlStateNormal);
  root->addSubview(b);
  // Returns the whole colour, not just its red part. The green part is the telling one: 0 in both
  // pictures and 1 in the white behind, so it measures how much white shows through.
  auto red = [&] { return Renderer::renderView(*root)->pixelColor(50, 20); };
  const Color enabled = red();
  EXPECT_NEAR(enabled.g, 0, 0.02);
  b->setEnabled(false);
  const Color disabled = red();
  EXPECT_GT(disabled.g, 0.4) << "mixed with the white behind";
  // Red goes from 200/255, about 0.78, towards 1 when mixed with white, so it can shift only a
  // little.
  EXPECT_NEAR(disabled.r, enabled.r, 0.2);
  b->setBackgroundImage(pf::gfx::Image::filled(100, 40, Color::rgb255(0, 0, 200)), kControlStateDisabled);
  const Color own = red();
  EXPECT_NEAR(own.b, 200 / 255.0, 0.02);
  EXPECT_NEAR(own.g, 0, 0.02);
  b->setEnabled(true);
  EXPECT_NEAR(red().g, 0, 0.02);
}

TEST_F(ControlsTest, TextFieldClearButtonShowsByModeAndEmptiesTheTextWhenTapped) {
  auto window = makeWindow();
  auto field = std::make_shared<TextField>(R(10, 10, 200, 31));
  window->addSubview(field);
  auto counter = std::make_shared<ClearCounter>();
  field->setDelegate(counter);
  field->setText("secret");
  TouchInjector touch(window, clock_);

  // Never (the default): no button; a tap at the right end only starts editing.
  touch.tap(Point{200, 25});
  ASSERT_TRUE(field->isEditing());
  EXPECT_TRUE(field->clearButtonRect().isEmpty());
  EXPECT_EQ(field->text(), "secret");
  // Ends editing so that the next mode is first checked with text present but no editing under
  // way.
  ASSERT_TRUE(field->resignFirstResponder());

  // While editing: shown only then, and only with text, at the right end.
  field->setClearButtonMode(TextFieldViewMode::WhileEditing);
  EXPECT_TRUE(field->clearButtonRect().isEmpty());
  touch.tap(Point{50, 25});
  ASSERT_TRUE(field->isEditing());
  const Rect clear = field->clearButtonRect();
  // Stops the test here if the button is missing, since the taps below aim at this rectangle's
  // centre.
  ASSERT_FALSE(clear.isEmpty());
  // The rectangle is in the field's own coordinates, where the right edge is 200; in the window it
  // is 210.
  EXPECT_NEAR(clear.maxX(), 200, 1);
  EXPECT_LT(clear.size.width, 40);

  // A refused clear keeps the text; an allowed one empties it and is told.
  counter->allow = false;
  // Touches are given in window coordinates, so the centre is converted out of the field's own.
  const Point centre = field->convertPointToView({clear.midX(), clear.midY()}, nullptr);
  touch.tap(centre);
  EXPECT_EQ(counter->asked, 1);
  EXPECT_EQ(field->text(), "secret");
  counter->allow = true;
  int changes = 0;
  field->addTarget(counter, [&changes](Control&, const Event*) { ++changes; }, kControlEventEditingChanged);
  touch.tap(centre);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(field->isEditing());
  // Still editing, but with no text the button is hidden again.
  EXPECT_TRUE(field->clearButtonRect().isEmpty());
  // Puts text back so that the button is shown for the drag below and a wrong clear would be
  // noticed.
  EXPECT_TRUE(field->insertText("new"));
  EXPECT_EQ(field->text(), "new");

  // A touch that begins elsewhere and ends on the button clears nothing.
  const int id = touch.down(Point{50, 25});
  touch.move(id, centre);
  touch.up(id);
  EXPECT_EQ(field->text(), "new");
  ASSERT_TRUE(field->resignFirstResponder());
  EXPECT_TRUE(field->clearButtonRect().isEmpty());
}

}  // namespace
}  // namespace pf::ui::testing
