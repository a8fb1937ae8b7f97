#pragma once
// The help page of the settings: the first-run guide (the settings close and
// the root page shows the guide), the official account's page (from the page
// factory, NRScreenKind::OfficialAccount) and the about page.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRSettingHelpViewController : public pf::ui::ViewController,
                                    public pf::ui::TableViewDataSource,
                                    public pf::ui::TableViewDelegate {
 public:
  static constexpr const char* kNormalCellId = "kNormalCellId";

  NRSettingHelpViewController();
  ~NRSettingHelpViewController() override;

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;

  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }

 private:
  void showUserGuide();

  std::shared_ptr<pf::ui::TableView> tableView_;
};
