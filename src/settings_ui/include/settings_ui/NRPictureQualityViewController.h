#pragma once
// The picture upload quality page: automatic, high and middle, the chosen
// one with a check mark; a tap on another row stores it at once as the
// account's "KeyForPictureQualityOfSetting".

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

class NRPictureQualityViewController : public pf::ui::ViewController,
                                       public pf::ui::TableViewDataSource,
                                       public pf::ui::TableViewDelegate {
 public:
  static constexpr const char* kQualityKey = "KeyForPictureQualityOfSetting";
  static constexpr long kCommentTag = 20001;
  static constexpr const char* kCheckImage = "t_pelto_setting_font_check.png";

  static std::shared_ptr<NRPictureQualityViewController> create();
  NRPictureQualityViewController();
  ~NRPictureQualityViewController() override;
  // The stored quality, 0 for a value outside 0 to 2.
  static int storedQuality();

  void viewDidLoad() override;
  void pictureQualityDidChanged(long index);
  long currentIndex() const { return currentIndex_; }

  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return tableView_; }

 private:
  long currentIndex_ = 0;
  std::shared_ptr<pf::ui::TableView> tableView_;
};
