#pragma once
// The text size and picture page: the current text size (opens the text
// size page, whose save button stores a new level, frees the message layout
// cache and tells the lists), the picture upload quality (opens the quality
// page) and the picture watermark switch, sent to the server at once and put
// back when the server refuses it.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class Control;
}
class NRFontSettingViewController;

class NRSettingFontAndPicViewController : public pf::ui::ViewController,
                                          public pf::ui::TableViewDataSource,
                                          public pf::ui::TableViewDelegate {
 public:
  static constexpr const char* kFontSizeChangeNotification = "NotificationForFontSizeChange";
  static constexpr std::int32_t kWaterMarkBit = 0;

  static std::shared_ptr<NRSettingFontAndPicViewController> create();
  NRSettingFontAndPicViewController();
  ~NRSettingFontAndPicViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void saveFontChangeBtnAction();
  void doChangeFont();
  void switherValueDidChanged(pf::ui::Control& sender);
  void waterMarkDidChange(const pf::core::Notification& n);

  long numberOfSectionsInTableView(pf::ui::TableView& tableView) override;
  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;

  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<NRFontSettingViewController>& fontSettingViewController() const { return fontPage_; }

 private:
  std::shared_ptr<pf::ui::TableView> tableView_;
  std::shared_ptr<NRFontSettingViewController> fontPage_;
};
