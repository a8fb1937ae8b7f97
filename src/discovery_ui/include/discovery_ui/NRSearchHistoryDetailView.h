#pragma once
// The search history under the search field: the words searched before,
// newest first, filtered by the typed word (shown first, in blue), with a
// delete button per row, swipe to delete and a clear-all footer. Picks,
// deletions and drags are announced by notification. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "discovery_ui/NRSearchHistoryDetailCell.h"
#include "pf/ui/TableView.h"
#include "pf/ui/View.h"

namespace pf::ui {
class Button;
}
class NRSearchHistoryInfo;

class NRSearchHistoryDetailView : public pf::ui::View,
                                  public pf::ui::TableViewDataSource,
                                  public pf::ui::TableViewDelegate,
                                  public NRSearchHistoryDeleteDelegate {
 public:
  static constexpr const char* kDidSelectNotification = "kNotificationSearchHistoryDidSelect";
  static constexpr const char* kDidScrollNotification = "kNotificationSearchHistoryTabelViewDidScroll";
  static constexpr const char* kCleanNotification = "kNotificationCleanSearchHistory";
  static constexpr long kMaxRows = 50;

  static std::shared_ptr<NRSearchHistoryDetailView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRSearchHistoryDetailView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRSearchHistoryDetailView() override;

  const std::shared_ptr<pf::ui::TableView>& searchHistoryDetailTableView() const { return table_; }
  const std::shared_ptr<pf::ui::TableViewCell>& footerView() const { return footer_; }
  const std::shared_ptr<pf::ui::Button>& deleteAllBtn() const { return deleteAllBtn_; }

  void updateWithWord(const std::optional<std::string>& word);
  void addRecent(const std::shared_ptr<NRSearchHistoryInfo>& info);
  void deleteSearchHistoryByIndex(long row, const std::string& word) override;
  void deleteAllHistory();

  // The word a row shows (none outside the rows).
  std::optional<std::string> wordAtRow(long row) const;

  long numberOfRowsInSection(pf::ui::TableView& table, long section) override;
  std::shared_ptr<pf::ui::TableViewCell> cellForRowAtIndexPath(pf::ui::TableView& table,
                                                               const pf::ui::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  bool supportsCommitEditing() const override { return true; }
  void commitEditingStyle(pf::ui::TableView& table, pf::ui::TableViewCellEditingStyle style,
                          const pf::ui::IndexPath& indexPath) override;
  pf::ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(pf::ui::TableView& table,
                                                                  const pf::ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(pf::ui::TableView& table, const pf::ui::IndexPath& indexPath) override;
  void scrollViewWillBeginDragging(pf::ui::ScrollView& scrollView) override;

 private:
  void build();
  void updateFooter();
  bool typing() const;
  // Deletes a stored word and rebuilds the shown list.
  void removeWord(const std::string& word);

  std::shared_ptr<pf::ui::TableView> table_;
  std::shared_ptr<pf::ui::TableViewCell> footer_;
  std::shared_ptr<pf::ui::Button> deleteAllBtn_;
};
