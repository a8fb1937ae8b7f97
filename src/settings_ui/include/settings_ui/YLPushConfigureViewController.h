#pragma once
// The older push settings screen (nothing in the program opens it): private
// message pushes and a row to the mention screen, the receiving hours with
// the hour picker, and how long the push registration stays valid (7, 15 or
// 30 days). Leaving it asks the logic facade to save the push settings.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {
class Control;
}
class NRTimeSettingView;

class YLPushConfigureViewController : public pf::ui::ViewController,
                                      public pf::ui::TableViewDataSource,
                                      public pf::ui::TableViewDelegate {
 public:
  static constexpr double kHeaderHeight = 45;
  static constexpr double kPickerHeight = 260;

  static std::shared_ptr<YLPushConfigureViewController> pushConfigureViewController();
  YLPushConfigureViewController();
  ~YLPushConfigureViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void privateMessageSwitchChanged(pf::ui::Control& sender);
  void onDoneButton();

  long numberOfSectionsInTableView(pf::ui::TableView& tableView) override;
  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::View> viewForHeaderInSection(pf::ui::TableView& tableView, long section) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;

  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRTimeSettingView>& timeSettingView() const { return timeSettingView_; }
  // The mention screen last pushed from here.
  std::shared_ptr<pf::ui::ViewController> mentionScreen() const { return mention_; }

 private:
  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<NRTimeSettingView> timeSettingView_;
  std::shared_ptr<pf::ui::ViewController> mention_;
};
