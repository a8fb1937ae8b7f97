#pragma once
// The label wall: the names of the user's groups in at most two rows, a
// badge of new messages on each, the selected group highlighted, and a more
// button opening the groups that do not fit. Its height follows its rows
// (56 for one, 97 for two) and is announced with
// "NotificationForPeltoGroupWallHeightChanged". Groups are matched by id.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "microgroups_ui/NRMicGroupMoreNameListViewController.h"
#include "microgroups_ui/NRMicroGroupNameItem.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/View.h"

namespace pf::gfx {
class Font;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRDataWQSmpInf;

class NRMicroGroupLabelWallView : public pf::ui::View,
                                  public NRMicroGroupNameItemDelegate,
                                  public NRMicGroupMoreSelectorDelegate,
                                  public pf::ui::PopoverControllerDelegate {
 public:
  static constexpr const char* kHeightChangedNotification = "NotificationForPeltoGroupWallHeightChanged";
  static constexpr const char* kNewHeightKey = "KeyForPeltoGroupWallNewHeight";
  static constexpr const char* kSaveListNotification = "NotificationForSavePeltoGroupList";
  static constexpr const char* kSaveListKey = "KeyForSavePeltoGroupList";
  static constexpr const char* kNoGroupText = "您尚未加入任何微群";
  static constexpr double kRowHeight = 41;
  static constexpr double kMainTop = 15;
  static constexpr double kMoreWidth = 48;
  enum Placement : int { kFits = 0, kWrap = 1, kOverflow = 2 };

  static std::shared_ptr<NRMicroGroupLabelWallView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRMicroGroupLabelWallView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMicroGroupLabelWallView() override;

  void setRecordList(const std::vector<std::shared_ptr<NRDataWQSmpInf>>& list);
  void setSelectedItemByGroupId(std::int64_t groupId);
  void changeCurrentGroup(NRMicroGroupNameItem& item) override;
  void didSelectedRecord(const std::shared_ptr<NRDataWQSmpInf>& record) override;
  void moreButtonClicked();
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;
  void setNewMsgCount();
  void setCurrentNewMsgCount(std::int32_t count, std::int64_t groupId);
  void loadWaitingToRefreshView();
  void removeWaitingToRefreshView();
  // The empty-list label, with the no-group text or the given one (a list
  // that could not be loaded says so).
  void loadNoGroupLabel(const std::string& text = kNoGroupText);
  // No group shown and the label says why: the list could not be loaded.
  void showLoadFailure(const std::string& text);
  void removeNoGroupLabel();
  void removeAllRecords();
  void layoutRecordItems();
  // The placement rule: where an item of width w goes from point p on row r.
  Placement measureRecordItem(double width, pf::gfx::Point p, int row, pf::gfx::Point* next, bool isLastItem) const;
  void updateMoreButton(Placement last, int row, pf::gfx::Point next);
  std::shared_ptr<NRMicroGroupNameItem> createRecordItemAndAddToFirst(const std::shared_ptr<NRDataWQSmpInf>& record);
  void updateNameButtonSelectedStates();
  void createAndSaveGroupListToCache();
  std::shared_ptr<NRDataWQSmpInf> currentSelectedDataWQSmpInf() const { return currentSelected_.lock(); }

  // Parts (tests).
  std::vector<std::shared_ptr<NRMicroGroupNameItem>> items() const;
  const std::vector<std::shared_ptr<NRDataWQSmpInf>>& moreRecordList() const { return moreRecordList_; }
  const std::shared_ptr<pf::ui::Button>& moreButton() const { return moreBtn_; }
  const std::shared_ptr<pf::ui::View>& mainView() const { return mainView_; }
  const std::shared_ptr<pf::ui::Label>& noGroupLabel() const { return noGroupLabel_; }
  const std::shared_ptr<pf::ui::View>& waitToRefreshView() const { return waitToRefreshView_; }
  const std::shared_ptr<pf::ui::PopoverController>& popover() const { return popoverContr_; }

 private:
  void build();
  std::shared_ptr<NRMicroGroupNameItem> makeItem(const std::shared_ptr<NRDataWQSmpInf>& record, std::int32_t tag);
  void postSelected(const std::shared_ptr<NRDataWQSmpInf>& group);

  std::weak_ptr<NRDataWQSmpInf> currentSelected_;
  std::shared_ptr<pf::ui::ImageView> headView_;
  std::shared_ptr<pf::ui::View> mainView_;
  std::shared_ptr<pf::ui::Button> moreBtn_;
  std::vector<std::shared_ptr<NRDataWQSmpInf>> moreRecordList_;
  std::shared_ptr<const pf::gfx::Font> microGroupNameItemFont_;
  std::shared_ptr<pf::ui::Label> noGroupLabel_;
  std::shared_ptr<pf::ui::View> waitToRefreshView_;
  std::shared_ptr<pf::ui::PopoverController> popoverContr_;
};
