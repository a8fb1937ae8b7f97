#pragma once
// The list footer while older rows can be loaded: "获取更多" at rest, a
// spinner and "载入中..." while loading. Used only as a table footer.

#include <memory>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class ActivityIndicatorView;
class Label;
}  // namespace pf::ui

class NRGetMoreTableViewCell : public pf::ui::TableViewCell {
 public:
  static constexpr const char* kGetMoreText = "获取更多";
  static constexpr const char* kLoadingText = "载入中...";

  // `frame` is the cell's initial frame (the page gives (0, 0, width, 50)).
  static std::shared_ptr<NRGetMoreTableViewCell> initWithStyle(const pf::gfx::Rect& frame,
                                                               const std::string& reuseIdentifier);
  NRGetMoreTableViewCell(const pf::gfx::Rect& frame, const std::string& reuseIdentifier);
  ~NRGetMoreTableViewCell() override;

  bool isRun() const { return isRun_; }
  void setIsRun(bool run);
  void setLabelColor(pf::gfx::Color color);
  // 0 grey spinner, 1 white spinner, other values nothing.
  void setThemeStyle(int style);

  const std::shared_ptr<pf::ui::Label>& label() const { return label_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& activity() const { return activity_; }

 private:
  void build();
  std::shared_ptr<pf::ui::Label> label_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> activity_;
  bool isRun_ = false;
};
