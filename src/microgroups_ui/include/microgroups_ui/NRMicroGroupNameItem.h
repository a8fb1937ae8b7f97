/*
 * Holds one group's record, the button that shows it and the selection flag, and reports to its
 * owner through a delegate taking the item itself, so one delegate can serve many items. The size
 * helper is static, so a width can be had from a name before an item exists.
 */
#pragma once
// One group on the label wall: its name button (chosen on touch-down), its
// selected state and its position tag.

#include <cstdint>
#include <memory>

#include "pf/ui/View.h"

class NRDataWQSmpInf;
class NRMicroGroupNameButton;
class NRMicroGroupNameItem;

class NRMicroGroupNameItemDelegate {
 public:
  virtual ~NRMicroGroupNameItemDelegate();
  virtual void changeCurrentGroup(NRMicroGroupNameItem& item) = 0;
};

class NRMicroGroupNameItem : public pf::ui::View {
 public:
  static constexpr double kHeight = 41;
  // Caps the name width plus 24: a name 100 wide gives 124, while one of 126 or more gives 150.
  static constexpr double kMaxWidth = 150;

  static std::shared_ptr<NRMicroGroupNameItem> initGroupNameItem(const std::shared_ptr<NRDataWQSmpInf>& record);
  NRMicroGroupNameItem();  // use initGroupNameItem
  ~NRMicroGroupNameItem() override;

  // (min(name width in the system font of 18 + 24, 150), 41).
  static pf::gfx::Size calculateGroupNameButtonSize(const std::optional<std::string>& name);

  const std::shared_ptr<NRDataWQSmpInf>& groupInfo() const { return groupInfo_; }
  const std::shared_ptr<NRMicroGroupNameButton>& groupNameButton() const { return groupNameButton_; }
  bool isSelected() const { return isSelected_; }
  void setIsSelected(bool selected);
  void setDelegate(const std::shared_ptr<NRMicroGroupNameItemDelegate>& d) { delegate_ = d; }
  std::int32_t itemTag() const { return tag_; }
  void setItemTag(std::int32_t tag) { tag_ = tag; }
  void initGroupNameButton(const pf::gfx::Rect& rect);
  void groupNameButtonClicked();
  // Does nothing, so the base class's own layoutSubviews does not run for this view.
  void layoutSubviews() override {}

 private:
  std::shared_ptr<NRDataWQSmpInf> groupInfo_;
  std::shared_ptr<NRMicroGroupNameButton> groupNameButton_;
  bool isSelected_ = false;
  // Weak, so an item does not keep its delegate alive; lock it and check for null before use.
  std::weak_ptr<NRMicroGroupNameItemDelegate> delegate_;
  std::int32_t tag_ = 0;
};
