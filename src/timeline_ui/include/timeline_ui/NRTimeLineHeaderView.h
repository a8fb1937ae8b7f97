#pragma once
// The home page's group header: the name of the timeline group being read on
// a button with a small arrow; the button opens the group chooser in a
// popover. It loads the user's groups through the logic facade (the cached
// list, then the server's, with up to three retries started by opening the
// chooser on an empty list) and tells the home page which group was chosen.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/NRGroupProtocol.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/View.h"
#include "timeline_ui/NRGroupNameSelectorDelegate.h"

namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRTimeLineHeaderViewDelegate;

class NRTimeLineHeaderView : public pf::ui::View,
                             public pf::ui::PopoverControllerDelegate,
                             public NRGroupNameSelectorDelegate,
                             public NRGroupDelegate {
 public:
  static constexpr double kTitleMaxWidth = 176;
  static constexpr double kTitleFontSize = 17;
  static constexpr int kRetries = 3;

  static std::shared_ptr<NRTimeLineHeaderView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRTimeLineHeaderView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRTimeLineHeaderView() override;

  std::shared_ptr<NRTimeLineHeaderViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRTimeLineHeaderViewDelegate>& d) { delegate_ = d; }

  void setGroupTitle(const std::string& title);
  void toggleArrow(bool up);
  void onGroupClassClicked();
  void showGroupNameList(bool show);
  void loadGroupNames(NRGroupNameViewController& chooser);
  void reTryLoadNamesData();
  void switchTabByIndex(int index);

  // Popover, chooser and group-manager answers.
  bool popoverControllerShouldDismissPopover(pf::ui::PopoverController& popover) override { return true; }
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;
  void groupViewController(NRGroupNameViewController& chooser, int row) override;
  void groupArrayLoadSuccess() override;
  void groupArrayLoadFail(std::int32_t code) override;

  // State (tests).
  const std::shared_ptr<pf::ui::Button>& groupButton() const { return btnGroupClass_; }
  const std::shared_ptr<pf::ui::Label>& groupTitle() const { return groupTitle_; }
  const std::shared_ptr<pf::ui::ImageView>& arrowImageView() const { return arrowImageView_; }
  const std::shared_ptr<pf::ui::PopoverController>& popover() const { return popover_; }
  const std::vector<int>& groupIDArray() const { return groupIDArray_; }
  std::int64_t curGroupId() const { return curGroupId_; }
  int curSelectIndex() const { return curSelectIndex_; }
  int retriesLeft() const { return nRetryTimes_; }
  bool isLoading() const { return bIsLoading_; }

 private:
  void build();

  std::weak_ptr<NRTimeLineHeaderViewDelegate> delegate_;
  std::shared_ptr<pf::ui::Button> btnGroupClass_;
  std::shared_ptr<pf::ui::Label> groupTitle_;
  std::shared_ptr<pf::ui::ImageView> arrowImageView_;
  std::shared_ptr<pf::ui::PopoverController> popover_;
  std::shared_ptr<NRGroupNameViewController> chooser_;
  std::vector<int> groupIDArray_;
  std::int64_t curGroupId_ = 0;
  int curSelectIndex_ = 0;
  int nRetryTimes_ = kRetries;
  bool bIsLoadOK_ = false;
  bool bIsLoading_ = false;
};
