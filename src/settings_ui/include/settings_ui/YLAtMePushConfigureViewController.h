#pragma once
// The older mention push screen: switches for mentions by followed accounts
// (bit 8), verified users (bit 4) and everybody else (bit 16); turning the
// last on turns on all three. Reached only from YLPushConfigureViewController.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {
class Control;
}

class YLAtMePushConfigureViewController : public pf::ui::ViewController,
                                          public pf::ui::TableViewDataSource,
                                          public pf::ui::TableViewDelegate {
 public:
  static constexpr int kAllMentions = 28;
  static std::shared_ptr<YLAtMePushConfigureViewController> atMePushConfigureViewController();
  YLAtMePushConfigureViewController();
  ~YLAtMePushConfigureViewController() override;

  void viewDidLoad() override;
  void switchChanged(pf::ui::Control& sender);
  static int bitForRow(long row);

  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }

 private:
  std::shared_ptr<pf::ui::TableView> tableView_;
};
