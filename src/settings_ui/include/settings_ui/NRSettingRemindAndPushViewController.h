#pragma once
// The reminder and push page of the settings screen: the switch that hides
// reposts without text (kept on the server), the four kinds of push and the
// hours in which pushes arrive, chosen in an hour picker that slides up from
// the bottom. The push parameters are read and written through the logic
// facade; leaving the page asks the facade to save them, which sends them to
// the server with the device's push token.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class Control;
}
class NRTimeSettingView;

class NRSettingRemindAndPushViewController : public pf::ui::ViewController,
                                             public pf::ui::TableViewDataSource,
                                             public pf::ui::TableViewDelegate {
 public:
  static constexpr double kWidth = 540;
  static constexpr double kPickerHeight = 260;
  static constexpr double kSlideDuration = 0.5;
  static constexpr const char* kSwitcherCellId = "kSwitcherCellId";
  static constexpr const char* kNormalCellId = "kNormalCellId";

  static std::shared_ptr<NRSettingRemindAndPushViewController> create();
  NRSettingRemindAndPushViewController();
  ~NRSettingRemindAndPushViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  void cellSwitherValueChanged(pf::ui::Control& sender);
  void switherValueDidChanged(pf::ui::Control& sender);
  void onDoneButton();
  void didShieldNullRefer(const pf::core::Notification& n);

  // The push bit of row r of section 1, in display order.
  static int pushBitForRow(long row);

  long numberOfSectionsInTableView(pf::ui::TableView& tableView) override;
  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(pf::ui::TableView& tableView, long section) override;
  std::optional<double> heightForFooterInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::View> viewForHeaderInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::View> viewForFooterInSection(pf::ui::TableView& tableView, long section) override;
  std::optional<pf::ui::IndexPath> willSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                            const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;

  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRTimeSettingView>& timeSettingView() const { return timeSettingView_; }

 private:
  void showTimePicker();
  void timeSettingDidDisappear();
  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<NRTimeSettingView> timeSettingView_;
};
