#pragma once
// A row of the place chooser: the place's name and, below it, its address
// (or "current location" for the located position, or the name again when
// there is no address). The place chosen in the editor has a blue name.

#include <memory>

#include "pf/ui/TableViewCell.h"

namespace pf::ui {
class Label;
}
class NRDataPoiInfo;

class NRLocationCell : public pf::ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "NRLocationCellIdentifier";
  static double cellHeight() { return 60; }

  static std::shared_ptr<NRLocationCell> initWithStyle(pf::ui::TableViewCellStyle style, const std::string& identifier);
  NRLocationCell(pf::ui::TableViewCellStyle style, const std::string& identifier);  // use initWithStyle
  ~NRLocationCell() override;

  void setPoiInfo(const std::shared_ptr<NRDataPoiInfo>& poi, bool isCurrentLocation);
  const std::shared_ptr<NRDataPoiInfo>& poiInfo() const { return poiInfo_; }
  void setlived(bool lived);
  bool isLived() const { return lived_; }
  void setHightLight(bool highlight);

  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void layoutSubviews() override;

  const std::shared_ptr<pf::ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<pf::ui::Label>& addressLabel() const { return addressLabel_; }

 private:
  void build();
  std::shared_ptr<pf::ui::Label> nameLabel_;
  std::shared_ptr<pf::ui::Label> addressLabel_;
  std::shared_ptr<NRDataPoiInfo> poiInfo_;
  bool lived_ = false;
};
