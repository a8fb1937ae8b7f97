#pragma once
// The on-screen debug console: a strip 15 points high just below the status
// bar of the key window, the attributes on its left (black) and the latest
// log line on its right (blue), and a log browser in an alert over the whole
// screen that a tap on either half opens.
//
// Nothing in the program makes a console unless the setting
// "KeyForDebugConsoleEnabled" (settings store, off by default) is on: only
// then does shareConsole() answer one. Logs keep at most 101 lines each;
// lines are stamped "yy-M-d H:m:s" in local time from the injectable clock.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pf/ui/AlertView.h"
#include "pf/ui/TableView.h"
#include "settings_ui/YLDebugConsoleProtocol.h"

namespace pf::ui {
class Button;
class Control;
class Label;
class View;
}  // namespace pf::ui

class YLDebugConsole : public YLDebugConsoleProtocol,
                       public pf::ui::TableViewDataSource,
                       public pf::ui::TableViewDelegate,
                       public pf::ui::AlertViewDelegate,
                       public std::enable_shared_from_this<YLDebugConsole> {
 public:
  static constexpr const char* kEnabledSettingKey = "KeyForDebugConsoleEnabled";
  static constexpr std::size_t kLogLimit = 100;  // more than this: the oldest line goes first
  static constexpr long kTextViewTag = 100;

  // The shared console when the setting is on (made on first use), else none.
  static std::shared_ptr<YLDebugConsole> shareConsole();
  static void releaseSharedConsole();
  // The application's key window (none without one).
  static std::shared_ptr<pf::ui::View> consoleShowView();

  static std::shared_ptr<YLDebugConsole> create();
  YLDebugConsole();
  ~YLDebugConsole() override;

  // YLDebugConsoleProtocol
  void addfullLog(const std::optional<std::string>& text) override;
  void addfullLogToId(const std::string& identifier, const std::optional<std::string>& text) override;
  void addAlertFullLogToId(const std::string& identifier, const std::optional<std::string>& text,
                           pf::gfx::Color alertColor) override;
  void updateLogAttribute(const std::string& value, const std::string& key) override;
  void updateLogAttributes(const std::map<std::string, std::string>& attributes) override;
  void clearAllLog() override;

  // Strip actions and the browser.
  void showStaticLog(pf::ui::Control& sender);
  void showDynamicLog(pf::ui::Control& sender);
  void showLogTableView();
  void onClearAllLog(pf::ui::Control& sender);
  void onCloseLogTableView(pf::ui::Control& sender);
  void onReceviedInterfaceOrientationChange();
  void resetContentViewToRect(const pf::gfx::Rect& rect);
  void bringSelfToFront();
  const std::vector<std::string>* identifierLogArrayAtIndex(long index) const;

  // The time stamp of a line: "yy-M-d H:m:s" in local time.
  static std::string timeStamp();

  // Table data source and delegate.
  long numberOfSectionsInTableView(pf::ui::TableView& tableView) override;
  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::optional<std::string> titleForHeaderInSection(pf::ui::TableView& tableView, long section) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& tableView,
                                                const pf::ui::IndexPath& indexPath) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  void willPresentAlertView(pf::ui::AlertView& alert) override;
  void didPresentAlertView(pf::ui::AlertView& alert) override;

  // State, for the program's own checks.
  const std::shared_ptr<pf::ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<pf::ui::Label>& staticLabel() const { return staticLabel_; }
  const std::shared_ptr<pf::ui::Label>& dynamicLabel() const { return dynamicLabel_; }
  const std::shared_ptr<pf::ui::View>& alertView() const { return alertViewRed_; }
  const std::shared_ptr<pf::ui::TableView>& logTableView() const { return logTableView_; }
  const std::shared_ptr<pf::ui::Button>& staticButton() const { return staticBtn_; }
  const std::shared_ptr<pf::ui::Button>& dynamicButton() const { return dynamicBtn_; }
  const std::map<std::string, std::string>& staticLog() const { return staticLog_; }
  const std::vector<std::string>& dynamicLog() const { return dynamicLog_; }
  const std::map<std::string, std::vector<std::string>>& identifierLog() const { return identifierLog_; }
  bool isShowStatic() const { return isShowStatic_; }
  std::shared_ptr<pf::ui::AlertView> browserAlert() const { return browser_.lock(); }
  std::shared_ptr<pf::ui::Button> browserBackButton() const { return backBtn_.lock(); }
  std::shared_ptr<pf::ui::Button> browserClearButton() const { return clearBtn_.lock(); }

 private:
  void initLogUI();
  void reloadStaticData();
  void appendLine(std::vector<std::string>& log, const std::string& text);
  void stopBlink();
  void layoutBrowser(pf::ui::AlertView& alert);

  std::shared_ptr<pf::ui::View> contentView_;
  bool isShowStatic_ = false;
  std::shared_ptr<pf::ui::Label> staticLabel_;
  std::map<std::string, std::string> staticLog_;
  std::shared_ptr<pf::ui::Label> dynamicLabel_;
  std::vector<std::string> dynamicLog_;
  std::map<std::string, std::vector<std::string>> identifierLog_;
  std::shared_ptr<pf::ui::TableView> logTableView_;
  std::shared_ptr<pf::ui::Button> staticBtn_, dynamicBtn_;
  std::shared_ptr<pf::ui::View> alertViewRed_;
  std::weak_ptr<pf::ui::AlertView> browser_;
  std::weak_ptr<pf::ui::Button> backBtn_, clearBtn_;
  bool built_ = false;
};
