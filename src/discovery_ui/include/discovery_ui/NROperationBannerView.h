#pragma once
// The banners of the operation area: the first four operation banners of
// the banner set, each shown once its picture arrived, in the order of
// arrival (a column in portrait, a row in landscape). A tap opens the
// banner's link through the in-app link router. Main thread only.

#include <memory>
#include <vector>

#include "discovery_ui/NROperationBannerCell.h"
#include "pf/ui/View.h"

namespace pf::ui {
class Control;
}  // namespace pf::ui

class NROperationBannerView : public pf::ui::View, public NROperationBannerCellProtocol {
 public:
  static constexpr std::size_t kMaxBanners = 4;

  static std::shared_ptr<NROperationBannerView> initWithFrame(const pf::gfx::Rect& frame);
  using pf::ui::View::View;
  ~NROperationBannerView() override;

  // None or an empty list clears the banners.
  void setArrayBannerInfo(const std::vector<std::shared_ptr<NRDataBannerInfo>>& banners);
  const std::vector<std::shared_ptr<NRDataBannerInfo>>& arrayBannerInfo() const { return arrayBannerInfo_; }
  void updateAllBannerCells();
  void layoutAdjustOrientation(int orientation);
  void stateIsReadyOfBannerCell(NROperationBannerCell& cell) override;
  void OnClickBannerCell(pf::ui::Control& sender);

  // The cells shown, in their places; every cell made for the current list.
  const std::vector<std::shared_ptr<NROperationBannerCell>>& shownCells() const { return arrayBannerCell_; }
  const std::vector<std::shared_ptr<NROperationBannerCell>>& allCells() const { return cells_; }
  static pf::gfx::Rect placeOf(std::size_t index, int orientation);

 private:
  std::vector<std::shared_ptr<NRDataBannerInfo>> arrayBannerInfo_;
  std::vector<std::shared_ptr<NROperationBannerCell>> arrayBannerCell_;
  std::vector<std::shared_ptr<NROperationBannerCell>> cells_;
};
