/*
 * Draws a thin two-part strip on the key window, one label for attributes and one for the latest
 * log line, and opens a full-screen browser over the stored lines when either part is tapped. The
 * add and update methods change the stores, then refresh a label and the table. The tap handlers
 * set isShowStatic_, which the table callbacks read to choose between the attributes and the line
 * logs. The browser is an alert: showLogTableView presents it, and didPresentAlertView puts the
 * shared table and its buttons into it.
 */
#include "settings_ui/YLDebugConsole.h"

#include <cmath>
#include <ctime>

#include "foundation/NRConfig.h"
#include "pf/core/Clock.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Unicode.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Font.h"
#include "pf/gfx/Text.h"
#include "pf/ui/Application.h"
#include "pf/ui/Button.h"
#include "pf/ui/Label.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/MediaTimingFunction.h"
#include "pf/ui/TableViewCell.h"
#include "pf/ui/TextView.h"
#include "pf/ui/Window.h"

using pf::gfx::Rect;

YLDebugConsoleProtocol::~YLDebugConsoleProtocol() = default;

namespace {

// Returns a reference to the one slot, so shareConsole can fill it and releaseSharedConsole can
// empty it.
std::shared_ptr<YLDebugConsole>& sharedDebugConsoleSlot() {
  static std::shared_ptr<YLDebugConsole> slot;
  return slot;
}

// A missing config or missing defaults counts as switched off.
bool consoleEnabled() {
  auto config = NRConfig::sharedInstance();
  return config && config->defaults() && config->defaults()->boolForKey(YLDebugConsole::kEnabledSettingKey);
}

// The device's screen, as it stands in portrait.
Rect mainScreen() { return pf::ui::Application::screenBounds(1); }

// The strip covers y 20 to 35 in its parent view.
constexpr double kStripY = 20;
constexpr double kStripHeight = 15;
constexpr double kBrowserFontSize = 12;
constexpr double kBrowserTextWidth = 270;
constexpr double kBrowserTextHeight = 900;

}  // namespace

// The setting is checked on each call, before the slot is used, so callers must expect null.
// Switching the setting off makes this return null but does not destroy a console already in the
// slot; releaseSharedConsole drops that reference.
std::shared_ptr<YLDebugConsole> YLDebugConsole::shareConsole() {
  auto& slot = sharedDebugConsoleSlot();
  if (!consoleEnabled()) return nullptr;
  if (!slot) slot = create();
  return slot;
}

void YLDebugConsole::releaseSharedConsole() { sharedDebugConsoleSlot().reset(); }

// May be null while no key window exists; both callers check for that.
std::shared_ptr<pf::ui::View> YLDebugConsole::consoleShowView() {
  return pf::ui::Application::sharedApplication().keyWindow();
}

// Building takes two steps because initLogUI calls shared_from_this, which works only once a
// shared_ptr owns the object, so not from the constructor.
std::shared_ptr<YLDebugConsole> YLDebugConsole::create() {
  auto console = std::make_shared<YLDebugConsole>();
  console->initLogUI();
  return console;
}

YLDebugConsole::YLDebugConsole() = default;

// The alert and the table can be held elsewhere and outlive the console, so their links back to it
// are cleared first. The observer is removed only if initLogUI got as far as adding it.
YLDebugConsole::~YLDebugConsole() {
  if (built_) pf::core::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto alert = browser_.lock()) alert->setDelegate({});
  if (logTableView_) {
    logTableView_->setDataSource({});
    logTableView_->setDelegate({});
  }
  if (staticLabel_) staticLabel_->removeFromSuperview();
  if (dynamicLabel_) dynamicLabel_->removeFromSuperview();
  if (contentView_) contentView_->removeFromSuperview();
}

// Must run once, before any log call, since the logging methods use the labels and the table
// without a null check. With no key window yet the strip stays unattached, and bringSelfToFront
// attaches it at a later log line.
void YLDebugConsole::initLogUI() {
  const double width = std::trunc(mainScreen().size.width);
  contentView_ = std::make_shared<pf::ui::View>(Rect(0, kStripY, width, kStripHeight));
  contentView_->layer()->setZPosition(99);
  if (auto window = consoleShowView()) window->addSubview(contentView_);

  auto makeLabel = [](const Rect& frame, pf::gfx::Color background) {
    auto label = std::make_shared<pf::ui::Label>(frame);
    label->setBackgroundColor(background);
    label->setTextColor(pf::gfx::Color::white());
    label->setFont(pf::gfx::Font::systemFont(10));
    label->setText("ready for debug message");
    return label;
  };
  staticLabel_ = makeLabel(Rect(0, 0, 0.3 * width, kStripHeight), pf::gfx::Color::black());
  dynamicLabel_ = makeLabel(Rect(0.3 * width, 0, 0.7 * width, kStripHeight), pf::gfx::Color::blue());
  contentView_->addSubview(staticLabel_);
  contentView_->addSubview(dynamicLabel_);

  // Lies over the dynamic label at zero opacity, so it stays unseen until addAlertFullLogToId
  // animates it.
  alertViewRed_ = std::make_shared<pf::ui::View>(dynamicLabel_->bounds());
  alertViewRed_->setBackgroundColor(pf::gfx::Color::red());
  alertViewRed_->layer()->setOpacity(0);
  dynamicLabel_->addSubview(alertViewRed_);

  auto self = shared_from_this();
  // The custom buttons take the frames of the labels and are added after them, so they lie on top
  // and receive the taps. resetContentViewToRect has to keep both pairs aligned.
  staticBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  staticBtn_->setFrame(staticLabel_->frame());
  staticBtn_->addTarget(self, &YLDebugConsole::showStaticLog, pf::ui::kControlEventTouchUpInside);
  contentView_->addSubview(staticBtn_);
  dynamicBtn_ = pf::ui::Button::buttonWithType(pf::ui::ButtonType::Custom);
  dynamicBtn_->setFrame(dynamicLabel_->frame());
  dynamicBtn_->addTarget(self, &YLDebugConsole::showDynamicLog, pf::ui::kControlEventTouchUpInside);
  contentView_->addSubview(dynamicBtn_);

  logTableView_ = std::make_shared<pf::ui::TableView>(Rect(0, 0, 0, 0), pf::ui::TableViewStyle::Plain);

  // The observer captures a weak pointer. A strong one would keep the console alive through the
  // notification center, and the destructor that removes the observer would not run.
  std::weak_ptr<YLDebugConsole> weak = self;
  pf::core::NotificationCenter::defaultCenter().addObserver(
      this, pf::ui::kApplicationDidChangeStatusBarOrientationNotification, [weak](const pf::core::Notification&) {
        if (auto console = weak.lock()) console->onReceviedInterfaceOrientationChange();
      });
  built_ = true;
  // Lays the strip out for the current orientation. It comes last because it touches the labels,
  // the buttons, the red view and the table.
  onReceviedInterfaceOrientationChange();
}

// Local time, with a two-digit year and only the year padded: the year 2009 gives "09", while
// minute 5 gives "5".
std::string YLDebugConsole::timeStamp() {
  const double seconds = pf::core::now().secondsSince1970;
  std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  localtime_r(&t, &tm);
  return pf::core::format("%02d-%d-%d %d:%d:%d", (tm.tm_year + 1900) % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                          tm.tm_min, tm.tm_sec);
}

// Drops at most one line, the oldest, per append, so a log grows to its bound and then moves along
// as a window over the newest lines.
void YLDebugConsole::appendLine(std::vector<std::string>& log, const std::string& text) {
  if (log.size() > kLogLimit) log.erase(log.begin());
  log.push_back(pf::core::format("[%@]%@", timeStamp(), text));
}

void YLDebugConsole::addfullLog(const std::optional<std::string>& text) {
  if (!text) return;
  appendLine(dynamicLog_, *text);
  // Shows the stored line, so its time stamp appears on the strip; addfullLogToId shows the bare
  // text instead.
  dynamicLabel_->setText(pf::core::format("[common]%@", dynamicLog_.back()));
  logTableView_->reloadData();
  bringSelfToFront();
}

void YLDebugConsole::addfullLogToId(const std::string& identifier, const std::optional<std::string>& text) {
  if (!text) return;
  // The first line for an identifier creates its log here, which also adds a section to the
  // browser. That is why the whole table is reloaded below.
  appendLine(identifierLog_[identifier], *text);
  dynamicLabel_->setText(pf::core::format("[%@]%@", identifier, *text));
  logTableView_->reloadData();
  bringSelfToFront();
}

void YLDebugConsole::addAlertFullLogToId(const std::string& identifier, const std::optional<std::string>& text,
                                         pf::gfx::Color alertColor) {
  // Checked here as well as in addfullLogToId, so that a call without text does not start the
  // blink.
  if (!text) return;
  addfullLogToId(identifier, text);
  alertViewRed_->setBackgroundColor(alertColor);
  auto layer = alertViewRed_->layer();
  // An earlier alert may still be blinking; its animation is removed so that the new one starts
  // alone. The opacity swings between 0 and 0.9 until stopBlink ends it.
  layer->removeAllAnimations();
  auto blink = pf::ui::BasicAnimation::animationWithKeyPath("opacity");
  blink->setFromValue(0.0);
  blink->setToValue(0.9);
  blink->setRepeatCount(pf::ui::kRepeatForever);
  blink->setAutoreverses(true);
  blink->setTimingFunction(pf::ui::MediaTimingFunction::functionWithName(pf::ui::kTimingFunctionEaseInEaseOut));
  blink->setDuration(1.0);
  layer->addAnimation(blink, "alert");
}

void YLDebugConsole::updateLogAttribute(const std::string& value, const std::string& key) {
  staticLog_[key] = value;
  reloadStaticData();
}

void YLDebugConsole::updateLogAttributes(const std::map<std::string, std::string>& attributes) {
  for (const auto& [key, value] : attributes) staticLog_[key] = value;
  reloadStaticData();
}

// Rebuilds the static label from all attributes, so a changed value replaces its old text. Key
// "version" with value "3" shows as "[ve:3]"; the browser lists the full key.
void YLDebugConsole::reloadStaticData() {
  std::string text;
  for (const auto& [key, value] : staticLog_) {
    // The first two characters, not bytes: keys may be Chinese.
    const auto chars = pf::core::utf8ToUtf16(key);
    const std::string shortKey = chars.size() <= 2 ? key : pf::core::utf16ToUtf8(std::u16string_view(chars).substr(0, 2));
    text += pf::core::format("[%@:%@]", shortKey, value);
  }
  staticLabel_->setText(text);
  logTableView_->reloadData();
}

// Empties the stores without touching the labels or the table, unlike onClearAllLog, which also
// resets the label and reloads.
void YLDebugConsole::clearAllLog() {
  staticLog_.clear();
  dynamicLog_.clear();
  identifierLog_.clear();
}

// Runs with each added line, so the strip comes back above views added to the window since.
// Without a parent it is attached to the key window, if there is one.
void YLDebugConsole::bringSelfToFront() {
  if (auto parent = contentView_->superview()) {
    parent->bringSubviewToFront(contentView_);
  } else if (auto window = consoleShowView()) {
    window->addSubview(contentView_);
  }
}

// The screen size is the portrait one, so orientations 3 and 4 take its height as the strip's
// width. On a 320 by 480 screen, orientation 3 gives a strip 480 wide, split into labels of 144
// and 336.
void YLDebugConsole::onReceviedInterfaceOrientationChange() {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  const Rect screen = mainScreen();
  Rect rect = screen;
  if (orientation == 3 || orientation == 4) {
    rect = Rect(0, kStripY, screen.size.height, kStripHeight);
  } else if (orientation == 1 || orientation == 2) {
    rect = Rect(0, kStripY, screen.size.width, kStripHeight);
  }
  resetContentViewToRect(rect);
  // A table in a window means the browser is open, and it was laid out for the earlier
  // orientation. It is dismissed; the next opening lays it out anew.
  if (logTableView_->window()) {
    if (auto alert = browser_.lock()) alert->dismissWithClickedButtonIndex(0, true);
  }
}

void YLDebugConsole::resetContentViewToRect(const Rect& rect) {
  contentView_->setFrame(rect);
  const double w = std::trunc(rect.size.width);
  const double h = std::trunc(rect.size.height);
  staticLabel_->setFrame(Rect(0, 0, 0.3 * w, h));
  dynamicLabel_->setFrame(Rect(0.3 * w, 0, 0.7 * w, h));
  staticBtn_->setFrame(staticLabel_->frame());
  dynamicBtn_->setFrame(dynamicLabel_->frame());
  // Uses the label's bounds, not its frame, because the red view is a child of the label.
  alertViewRed_->setFrame(dynamicLabel_->bounds());
}

void YLDebugConsole::showStaticLog(pf::ui::Control&) {
  isShowStatic_ = true;
  showLogTableView();
}

void YLDebugConsole::showDynamicLog(pf::ui::Control&) {
  isShowStatic_ = false;
  showLogTableView();
}

// Removes the endless animation and sets the opacity to 0, so the red view is hidden again.
void YLDebugConsole::stopBlink() {
  alertViewRed_->layer()->removeAllAnimations();
  alertViewRed_->layer()->setOpacity(0);
}

// Expects isShowStatic_ to be set already, since the reload asks the table callbacks, which branch
// on it. Opening the browser counts as having seen the alert, so the blink stops.
void YLDebugConsole::showLogTableView() {
  if (auto open = browser_.lock(); open && open->isVisible()) return;  // one browser at a time
  auto alert = std::make_shared<pf::ui::AlertView>("console", "", weak_from_this(), std::string("cance"),
                                                   std::vector<std::string>{});
  logTableView_->setDataSource(weak_from_this());
  logTableView_->setDelegate(weak_from_this());
  logTableView_->reloadData();
  browser_ = alert;
  alert->show();
  stopBlink();
}

// The alert builds its own content while it is presented (dropping views
// added before), so the table and the two buttons join it once it is up, and
// the browser then takes the whole screen.
void YLDebugConsole::willPresentAlertView(pf::ui::AlertView&) {}

void YLDebugConsole::didPresentAlertView(pf::ui::AlertView& alert) {
  alert.addSubview(logTableView_);
  auto self = shared_from_this();
  auto back = pf::ui::Button::buttonWithType(pf::ui::ButtonType::RoundedRect);
  back->setTitle(std::string("Back to program"), pf::ui::kControlStateNormal);
  back->addTarget(self, &YLDebugConsole::onCloseLogTableView, pf::ui::kControlEventTouchUpInside);
  alert.addSubview(back);
  auto clear = pf::ui::Button::buttonWithType(pf::ui::ButtonType::RoundedRect);
  clear->setTitle(std::string("Clear All"), pf::ui::kControlStateNormal);
  clear->addTarget(self, &YLDebugConsole::onClearAllLog, pf::ui::kControlEventTouchUpInside);
  alert.addSubview(clear);
  // Kept so that layoutBrowser can reach the buttons; it locks them before use and skips one that
  // is gone.
  backBtn_ = back;
  clearBtn_ = clear;
  layoutBrowser(alert);
}

// Gives the table the top 95% and the buttons the rest, Clear All on the left and Back on the
// right. A 320 by 480 portrait screen gives a table 456 high and two buttons 160 by 24 at y 456.
// Orientations 3 and 4 swap the sides first.
void YLDebugConsole::layoutBrowser(pf::ui::AlertView& alert) {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  Rect frame = mainScreen();
  if (orientation == 3 || orientation == 4) std::swap(frame.size.width, frame.size.height);
  alert.setFrame(frame);
  const double width = frame.size.width, height = frame.size.height;
  logTableView_->setFrame(Rect(frame.origin.x, frame.origin.y, width, 0.95 * height));
  if (auto back = backBtn_.lock()) back->setFrame(Rect(0.5 * width, 0.95 * height, 0.5 * width, 0.05 * height));
  if (auto clear = clearBtn_.lock()) clear->setFrame(Rect(frame.origin.x, 0.95 * height, 0.5 * width, 0.05 * height));
  if (auto back = backBtn_.lock()) alert.bringSubviewToFront(back);
  if (auto clear = clearBtn_.lock()) alert.bringSubviewToFront(clear);
}

void YLDebugConsole::onCloseLogTableView(pf::ui::Control&) {
  if (auto alert = browser_.lock()) alert->dismissWithClickedButtonIndex(0, true);
}

// Clears only the kind of log on show: the attributes, or the common log together with all
// identifier logs.
void YLDebugConsole::onClearAllLog(pf::ui::Control&) {
  if (isShowStatic_) {
    staticLabel_->setText("empty");
    staticLog_.clear();
  } else {
    dynamicLabel_->setText("empty");
    dynamicLog_.clear();
    identifierLog_.clear();
  }
  logTableView_->reloadData();
}

// Takes a table section number, where 0 is the common log, so identifiers start at 1. With two
// identifiers, 1 and 2 give a log, while 0 and 3 give null. The pointer leads into identifierLog_
// and must not be kept across a clear.
const std::vector<std::string>* YLDebugConsole::identifierLogArrayAtIndex(long index) const {
  if (index < 1 || static_cast<std::size_t>(index - 1) >= identifierLog_.size()) return nullptr;
  auto it = identifierLog_.begin();
  std::advance(it, index - 1);
  return &it->second;
}

// Two identifiers make three sections, the common log being the first; the attributes fit in one.
long YLDebugConsole::numberOfSectionsInTableView(pf::ui::TableView&) {
  return isShowStatic_ ? 1 : 1 + static_cast<long>(identifierLog_.size());
}

long YLDebugConsole::numberOfRowsInSection(pf::ui::TableView&, long section) {
  if (isShowStatic_) return static_cast<long>(staticLog_.size());
  if (section == 0) return static_cast<long>(dynamicLog_.size());
  const auto* log = identifierLogArrayAtIndex(section);
  return log ? static_cast<long>(log->size()) : 0;
}

std::optional<std::string> YLDebugConsole::titleForHeaderInSection(pf::ui::TableView&, long section) {
  if (isShowStatic_) return std::string("attribute log");
  if (section == 0) return std::string("common log");
  // The same range check as in identifierLogArrayAtIndex, repeated because the title needs the
  // entry's key rather than its log.
  if (section < 1 || static_cast<std::size_t>(section - 1) >= identifierLog_.size()) return std::nullopt;
  auto it = identifierLog_.begin();
  std::advance(it, section - 1);
  return it->first;
}

namespace {

// Null for a section or row that no longer matches the logs; callers then use zero height and
// empty text.
const std::string* lineAt(const YLDebugConsole& console, const pf::ui::IndexPath& indexPath) {
  const auto* log = indexPath.section == 0 ? &console.dynamicLog() : console.identifierLogArrayAtIndex(indexPath.section);
  if (!log || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= log->size()) return nullptr;
  return &(*log)[static_cast<std::size_t>(indexPath.row)];
}

// The line's text height, plus the text view's insets above and below so
// that no line is cut.
double lineHeight(const std::string& line) {
  // Measures with the font size the cell's text view uses. Both the row height and the text view's
  // height come from here, so they agree.
  return pf::gfx::sizeWithFont(line, *pf::gfx::Font::systemFont(kBrowserFontSize),
                               {kBrowserTextWidth, kBrowserTextHeight}, pf::gfx::LineBreakMode::TruncateTail)
             .height +
         2 * pf::ui::TextView::kTextInset;
}

}  // namespace

std::optional<double> YLDebugConsole::heightForRowAtIndexPath(pf::ui::TableView&,
                                                              const pf::ui::IndexPath& indexPath) {
  if (isShowStatic_) return 44.0;
  const auto* line = lineAt(*this, indexPath);
  return line ? lineHeight(*line) : 0.0;
}

// Attribute rows and log lines share one reuse identifier, so a cell may return from the other
// mode. Each branch therefore hides or blanks what the other one shows.
std::shared_ptr<pf::ui::TableViewCell> YLDebugConsole::cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                                             const pf::ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier("cells");
  if (!cell) {
    cell = std::make_shared<pf::ui::TableViewCell>(pf::ui::TableViewCellStyle::Value1, "cells");
    cell->setSelectionStyle(pf::ui::TableViewCellSelectionStyle::None);
    cell->textLabel()->setNumberOfLines(100);
    auto text = std::make_shared<pf::ui::TextView>(Rect(15, 0, 290, 44));
    // The tag is how a reused cell's text view is found again below.
    text->setTag(kTextViewTag);
    text->setFont(pf::gfx::Font::systemFont(kBrowserFontSize));
    text->setEditable(false);
    text->setBackgroundColor(pf::gfx::Color::clear());
    text->setScrollEnabled(false);
    cell->contentView()->addSubview(text);
  }
  auto text = std::dynamic_pointer_cast<pf::ui::TextView>(cell->contentView()->viewWithTag(kTextViewTag));
  if (isShowStatic_) {
    auto it = staticLog_.begin();
    if (indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < staticLog_.size()) {
      std::advance(it, indexPath.row);
      cell->textLabel()->setText(it->first);
      cell->detailTextLabel()->setText(it->second);
    }
    if (text) text->setHidden(true);
  } else {
    cell->textLabel()->setText("");
    cell->detailTextLabel()->setText("");
    if (text) {
      const auto* line = lineAt(*this, indexPath);
      text->setHidden(false);
      text->setText(line ? *line : std::string());
      Rect frame = text->frame();
      frame.size.height = line ? lineHeight(*line) : 0;
      text->setFrame(frame);
    }
  }
  return cell;
}
