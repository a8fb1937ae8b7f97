#pragma once
// The list footer of a finished or failed load: one centred grey line. Used
// only as a table footer.

#include <memory>
#include <string>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class Label;
}

class NRLoadFinishTableViewCell : public pf::ui::TableViewCell {
 public:
  static std::shared_ptr<NRLoadFinishTableViewCell> initWithStyle(const pf::gfx::Rect& frame,
                                                                  const std::string& reuseIdentifier);
  NRLoadFinishTableViewCell(const pf::gfx::Rect& frame, const std::string& reuseIdentifier);
  ~NRLoadFinishTableViewCell() override;

  void setText(const std::string& text);
  void setLabelColor(pf::gfx::Color color);
  // The content view's background.
  void setBackgroundColor(std::optional<pf::gfx::Color> color) override;

  const std::shared_ptr<pf::ui::Label>& label() const { return label_; }

 private:
  void build();
  std::shared_ptr<pf::ui::Label> label_;
};
