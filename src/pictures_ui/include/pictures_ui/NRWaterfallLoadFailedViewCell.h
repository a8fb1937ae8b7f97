#pragma once
// A waterfall cell that fills a column with one centred message when a list
// has nothing to show: no broadcasts, no album pictures, or a failed load.

#include <memory>
#include <string>

#include "pictures_ui/NRWaterfallViewCell.h"

namespace pf::ui {
class Label;
}

class NRWaterfallLoadFailedViewCell : public NRWaterfallViewCell {
 public:
  enum Style { kStyleNoBroadcast = 0, kStyleNoAlbum = 1, kStyleLoadFailed = 2 };

  static std::shared_ptr<NRWaterfallLoadFailedViewCell> create(std::string reuseIdentifier);
  explicit NRWaterfallLoadFailedViewCell(std::string reuseIdentifier);  // use create()
  ~NRWaterfallLoadFailedViewCell() override;

  // Any other value keeps the message shown.
  void setStyle(int style);
  void layoutSubviews() override;
  const std::shared_ptr<pf::ui::Label>& errorLabel() const { return errorLable_; }

 private:
  std::shared_ptr<pf::ui::Label> errorLable_;
};
