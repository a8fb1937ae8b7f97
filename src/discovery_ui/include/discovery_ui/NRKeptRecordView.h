#pragma once
// The kept-record area: kept keywords (type 0) or kept topics (type 1) as
// chips over at most two lines, the rest behind a "more" button that opens
// them in a popover list; a record chosen there moves to the front, selected.
// The area tells its delegate which record was picked (source 0: a chip,
// 1: the more list). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery_ui/NRMoreRecordViewController.h"
#include "discovery_ui/NRRecordItem.h"
#include "pf/gfx/Font.h"
#include "pf/ui/PopoverController.h"
#include "pf/ui/View.h"

namespace pf::ui {
class Button;
class Label;
}  // namespace pf::ui

class NRKeptRecordSelectorDelegate {
 public:
  virtual ~NRKeptRecordSelectorDelegate();
  virtual void didSelectedRecord(const pf::core::ObjectRef& record, int recordSource) = 0;
};

class NRKeptRecordView : public pf::ui::View,
                         public NRRecordItemSelectorDelegage,
                         public NRMoreRecordSelectorDelegate,
                         public pf::ui::PopoverControllerDelegate {
 public:
  static constexpr double kMaxChipWidth = 150;

  static std::shared_ptr<NRKeptRecordView> initWithRecordType(std::int32_t type, const pf::gfx::Rect& frame);
  NRKeptRecordView(std::int32_t type, const pf::gfx::Rect& frame);  // use initWithRecordType
  ~NRKeptRecordView() override;

  void setSelectorDelegate(const std::shared_ptr<NRKeptRecordSelectorDelegate>& d) { selectorDelegate_ = d; }
  void setRecordList(const std::vector<pf::core::ObjectRef>& records);
  // Tells that the read of the records failed: the chips shown stay, and an
  // area without any says so in place of the empty text.
  void presentLoadFailed();
  void setSelectedRecord(const std::string& text);
  void presentGauge();
  void dismissGauge();
  void moreButtonClicked();

  // The chips in their order, and the records behind the more button.
  std::vector<std::shared_ptr<NRRecordItem>> chips() const;
  const std::vector<pf::core::ObjectRef>& moreRecordList() const { return moreRecordList_; }
  const std::shared_ptr<pf::ui::Button>& moreButton() const { return moreButton_; }
  const std::shared_ptr<pf::ui::Label>& noRecordLabel() const { return noRecordLabel_; }
  const std::shared_ptr<pf::ui::View>& gaugeView() const { return gaugeView_; }
  const std::shared_ptr<pf::ui::View>& mainView() const { return mainView_; }
  const std::shared_ptr<pf::ui::PopoverController>& popover() const { return popoverContr_; }
  double lineHeight() const { return recordItemFont_->lineHeight(); }

  void didRecordItemSelected(NRRecordItem& item) override;
  void didSelectedRecord(const pf::core::ObjectRef& record) override;
  void popoverControllerDidDismissPopover(pf::ui::PopoverController& popover) override;

 private:
  struct Pass {
    double x = 12, y = 5;
    int line = 0;
    bool overflow = false;
  };
  void build(const pf::gfx::Rect& frame);
  // Places a chip of the size; none when it does not fit.
  std::optional<pf::gfx::Rect> place(Pass& pass, pf::gfx::Size size, bool isLast) const;
  void updateMoreButton(const Pass& pass);
  pf::gfx::Size chipSize(const std::string& title) const;
  std::shared_ptr<NRRecordItem> makeChip(const pf::core::ObjectRef& record, const std::string& title);
  void layoutRecordItems();
  void presentNoRecordLabel(const char* key);
  void deselectAllBut(const NRRecordItem* keep);

  std::int32_t recordType_;
  std::weak_ptr<NRKeptRecordSelectorDelegate> selectorDelegate_;
  std::shared_ptr<pf::ui::View> mainView_;
  std::vector<pf::core::ObjectRef> moreRecordList_;
  std::shared_ptr<pf::ui::Button> moreButton_;
  pf::gfx::FontRef recordItemFont_;
  std::shared_ptr<pf::ui::Label> noRecordLabel_;
  std::shared_ptr<pf::ui::View> gaugeView_;
  std::shared_ptr<pf::ui::PopoverController> popoverContr_;
};
