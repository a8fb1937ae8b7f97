#pragma once
// A row of the more-groups list: the group's name and, just after it (or at
// the label's end for a long name), its new-message badge.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class Label;
}
class NRUnReadView;

class NRMicGroupMoreNameListCell : public pf::ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "SimpleTableIdentifier";

  static std::shared_ptr<NRMicGroupMoreNameListCell> initWithIndexRow(long row, const std::string& identifier);
  explicit NRMicGroupMoreNameListCell(const std::string& identifier);  // use initWithIndexRow
  ~NRMicGroupMoreNameListCell() override;

  const std::shared_ptr<pf::ui::Label>& micGroupMoreNameListLabel() const { return label_; }
  const std::shared_ptr<NRUnReadView>& unReadView() const { return unReadView_; }
  void setMicGroupMoreNameListLabelText(const std::string& text);
  void setUnReadCount(std::int32_t count);

 private:
  void build();
  std::shared_ptr<pf::ui::Label> label_;
  std::shared_ptr<NRUnReadView> unReadView_;
};
