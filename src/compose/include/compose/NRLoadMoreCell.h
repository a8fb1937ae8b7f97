#pragma once
// The last row of the network account search: 0 all loaded, 1 failed,
// 2 loading (a spinner), 3 nothing found. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class ActivityIndicatorView;
class Label;
class View;
}  // namespace pf::ui

class NRLoadMoreCell : public pf::ui::TableViewCell {
 public:
  static std::shared_ptr<NRLoadMoreCell> initWithReuseIdentifier(const std::string& reuseIdentifier, int style);
  explicit NRLoadMoreCell(const std::string& reuseIdentifier);  // use initWithReuseIdentifier
  ~NRLoadMoreCell() override;

  int style() const { return style_; }
  void setStyle(int style);
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& indicatorView() const { return indicatorView_; }
  const std::shared_ptr<pf::ui::Label>& label() const { return textLabel_; }
  void layoutSubviewsWithStyle(int style);
  void layoutSubviews() override;

 private:
  void build(int style);

  int style_ = 0;
  std::shared_ptr<pf::ui::ActivityIndicatorView> indicatorView_;
  std::shared_ptr<pf::ui::Label> textLabel_;
  std::shared_ptr<pf::ui::View> backgroundView_;
};
