/*
 * Holds a text size choice that isn't stored yet. The page is data source and delegate of its own
 * table and keeps the choice in fontSizeLevel_; NRSettingFontAndPicViewController creates the
 * page, adds the save button and reads the level through fontSizeLevel() when that button is
 * tapped. The same owner drives the busy indicator around the change.
 */
#pragma once
// The text size page: a preview row and the three sizes small, middle and
// big, each in its own size. A choice changes the preview and the check mark
// only; the text and picture page's save button stores it.

#include <memory>

#include "pf/ui/TableView.h"
#include "pf/ui/ViewController.h"

namespace pf::ui {
// A forward declaration is enough, since the header only names the type inside a shared_ptr.
class ActivityIndicatorView;
}

class NRFontSettingViewController : public pf::ui::ViewController,
                                    public pf::ui::TableViewDataSource,
                                    public pf::ui::TableViewDelegate {
 public:
  static constexpr const char* kFontFamily = "Heiti SC";
  static constexpr const char* kCheckImage = "t_pelto_setting_font_check.png";

  static std::shared_ptr<NRFontSettingViewController> create();
  NRFontSettingViewController();
  ~NRFontSettingViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // The level chosen on this page, which may differ from the one in NRConfig; the save action
  // compares the two and stores only a difference.
  std::int32_t fontSizeLevel() const { return fontSizeLevel_; }
  static long rowForLevel(std::int64_t level);

  // Called before the change is queued for the next run loop turn; doChangeFont calls the hide
  // counterpart once the observers have been notified.
  void showFontChangeIndicator();
  void hideFontChangeIndicator();
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& fontChangingIndicator() const { return fontChangingIndicator_; }

  long numberOfSectionsInTableView(pf::ui::TableView& tableView) override;
  long numberOfRowsInSection(pf::ui::TableView& tableView, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& tableView,
                                                               const pf::ui::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;
  std::optional<pf::ui::IndexPath> willSelectRowAtIndexPath(pf::ui::TableView& tableView,
                                                            const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;
  void didDeselectRowAtIndexPath(pf::ui::TableView& tableView, const pf::ui::IndexPath& indexPath) override;
  const std::shared_ptr<pf::ui::TableView>& tableView() const { return fontSelectionTableView_; }

 private:
  std::shared_ptr<pf::ui::TableView> fontSelectionTableView_;
  // Starts at 2, the middle size, which is also what the text size row assumes when there is no
  // config.
  std::int32_t fontSizeLevel_ = 2;
  std::shared_ptr<pf::ui::ActivityIndicatorView> fontChangingIndicator_;
};
