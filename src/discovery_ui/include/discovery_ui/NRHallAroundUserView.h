/*
 * Coordinates the nearby-users list with three side tasks: choosing a gender, clearing the stored
 * location and following the selected tile. List data arrives in two stages, a location callback
 * and then a user-list callback, with the adapter sending the request in between. Removing the
 * location is a separate operation with its own pair of result callbacks. The gender filter and
 * the selected tile are state that outlives a single callback.
 */
#pragma once
// The hall's nearby-users tab (tab type 5): a toolbar (map, clear my
// location, gender filter) over rows of three user tiles. Every refresh
// locates the device first; a tapped tile opens the user in the right panel
// and keeps the selected look while it is open. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "discovery_ui/NRGenderListView.h"
#include "discovery_ui/NRHallListTab.h"
#include "discovery_ui/NRSurroundUserViewDelegate.h"
#include "logic/NRGetSurroundingUserListManagerProtocol.h"
#include "logic/NRLocationManagerProtocol.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/PopoverController.h"

namespace pf::ui {
class Button;
class Label;
}  // namespace pf::ui
class NRBaseSurroundUserView;
class NRHallAroundUserAdapter;

// One object answers six delegate interfaces. The adapter and the gender list keep only weak
// pointers to it, so owning them from here creates no reference cycle.
class NRHallAroundUserView : public NRHallListTab,
                             public NRSurroundUserViewDelegate,
                             public NRGetSurroundingUserListManagerReportDelegate,
                             public NRLocationManagerDelegate,
                             public NRGenderListViewDelegate,
                             public pf::ui::ActionSheetDelegate,
                             public pf::ui::PopoverControllerDelegate {
 public:
  static constexpr double kToolbarHeight = 35;
  // 10 points more than the toolbar's height of 35.
  static constexpr double kListTop = 45;

  static std::shared_ptr<NRHallAroundUserView> initWithFrame(const pf::gfx::Rect& frame, std::int32_t pageType,
                                                             const std::shared_ptr<NRContainerViewDelegate>& delegate);
  using NRHallListTab::NRHallListTab;
  ~NRHallAroundUserView() override;

  std::shared_ptr<NRHallAroundUserAdapter> adapter() const;
  std::int32_t currentSexFilter() const { return currentSexFilter_; }
  bool delPosFlag() const { return delPosFlag_; }
  const std::shared_ptr<pf::ui::Button>& butMap() const { return butMap_; }
  const std::shared_ptr<pf::ui::Button>& butDelPos() const { return butDelPos_; }
  const std::shared_ptr<pf::ui::Button>& butSexFilter() const { return butSexFilter_; }
  const std::shared_ptr<pf::ui::Label>& genderLabelView() const { return genderLabelView_; }
  const std::shared_ptr<pf::ui::PopoverController>& genderPopover() const { return genderPopover_; }
  const std::shared_ptr<pf::ui::ActionSheet>& clearSheet() const { return clearSheet_; }
  const std::shared_ptr<NRBaseSurroundUserView>& currentView() const { return currentView_; }

  // ---- Container hooks ----
  void viewWillLoad() override;

  // ---- Toolbar ----
  void btnActionMap();
  void btnActionDelPos();
  void btnSwitchSex();
  // The row follows the list's own order, so 1 means female and 2 means all.
  void genderListViewSelectedNumber(NRGenderListView& list, std::int32_t row) override;
  void clickedButtonAtIndex(pf::ui::ActionSheet& sheet, long index) override;
  // The popover may close without a row having been chosen, so a dismissal must not be read as a
  // choice.
  bool popoverControllerShouldDismissPopover(pf::ui::PopoverController&) override { return true; }
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;
  void rightViewClosed();

  // ---- Location ----
  void LBSGettingFailed(std::int32_t code) override;
  void LBSGettingEncryptDataSucceed() override;

  // ---- Nearby users ----
  void SurroundingUserManagerDidLoadFirstPage(std::int32_t count, bool hasMore) override;
  void SurroundingUserManagerDidLoadNextPage(std::int32_t count, bool hasMore) override;
  // First and next pages share this failure callback, and the error text may be absent.
  void SurroundingUserManagerLoadFailed(std::int32_t code, const std::optional<std::string>& errorString) override;
  void SurroundingUserManagerDidRemoveLocation(const std::string& accountId) override;
  void SurroundingUserManagerRemoveLocationFailed(const std::optional<std::string>& errorString) override;

  // ---- Tiles ----
  std::uint32_t answeredSurroundOperations() const override { return kSelected | kDeselected | kCancelClicked; }
  // This callback and the two after it match the three bits in answeredSurroundOperations. Keep
  // the mask and the overrides in step when adding or removing one.
  void didSurroundingUserSelected(NRBaseSurroundUserView& tile) override;
  void didSurroundingUserDeselected(NRBaseSurroundUserView& tile) override;
  void didSurroundingUserCancelClicked(NRBaseSurroundUserView& tile) override;

 private:
  void build();
  void setGenderLabel(std::int32_t filter);

  std::shared_ptr<pf::ui::View> toolBar_;
  std::shared_ptr<pf::ui::Button> butMap_;
  std::shared_ptr<pf::ui::Button> butDelPos_;
  std::shared_ptr<pf::ui::Button> butSexFilter_;
  std::shared_ptr<pf::ui::Label> genderLabelView_;
  std::shared_ptr<pf::ui::PopoverController> genderPopover_;
  std::shared_ptr<pf::ui::ActionSheet> clearSheet_;
  // The filter is part of the nearby-users request, not a pass over loaded tiles, so a new value
  // needs another request to affect the list.
  std::int32_t currentSexFilter_ = 0;
  bool delPosFlag_ = false;
  // Users and table rows differ in number, as a row holds three tiles: 7 users take 3 rows.
  std::int32_t totalUserCt_ = 0;
  // Points to a tile view, while the adapter remembers the selected user by id in finalFocusUser_.
  // Both describe one selection, so ending it means clearing both.
  std::shared_ptr<NRBaseSurroundUserView> currentView_;
};
