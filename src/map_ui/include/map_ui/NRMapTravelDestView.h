#pragma once
// The paper-aircraft trip's destination on the map: a card with the place's
// name, its address and a close button, its bottom centre on the place.
// Taps on the card outside the close button are swallowed by its block view.

#include "map_ui/NRMapAnnotationBaseView.h"

class NRDataGpsInfo;
class NRMapEventBlockButton;
class NRMapHotSpotBlockView;
namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NRMapTravelDestView : public NRMapAnnotationBaseView {
 public:
  static constexpr const char* kReuseIdentifier = "TravelDestViewID";
  static constexpr double kWidth = 310;
  static std::shared_ptr<NRMapTravelDestView> initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                                 std::string reuseIdentifier,
                                                                 std::weak_ptr<NRMapAnnotationProtocol> delegate);
  using NRMapAnnotationBaseView::NRMapAnnotationBaseView;
  ~NRMapTravelDestView() override;

  void setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) override;
  void setSelected(bool selected, bool animated) override {}
  void setSubViews() override;
  void adjustCenterOffset() override;
  std::shared_ptr<pf::ui::View> hitTest(pf::gfx::Point point, const pf::ui::Event* event) override;
  void dismissBtnClicked();

  const std::shared_ptr<NRDataGpsInfo>& travelDest() const { return travelDest_; }
  const std::shared_ptr<pf::ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<pf::ui::Label>& addressLabel() const { return addressLabel_; }
  const std::shared_ptr<NRMapEventBlockButton>& dismissButton() const { return dismissButton_; }
  const std::shared_ptr<NRMapHotSpotBlockView>& blockView() const { return blockView_; }

 private:
  std::shared_ptr<NRDataGpsInfo> travelDest_;
  std::shared_ptr<pf::ui::Label> nameLabel_;
  std::shared_ptr<pf::ui::Label> addressLabel_;
  std::shared_ptr<NRMapEventBlockButton> dismissButton_;
  std::shared_ptr<NRMapHotSpotBlockView> blockView_;
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
};
