#pragma once
// The map's compact nearby-user tile: the face inside a 5-point frame whose
// picture tells the gender; no distance, no selected look.

#include "discovery_ui/NRBaseSurroundUserView.h"

class NRSurroundUserViewForMap : public NRBaseSurroundUserView {
 public:
  static std::shared_ptr<NRSurroundUserViewForMap> initWithFaceType(std::int32_t faceType);
  using NRBaseSurroundUserView::NRBaseSurroundUserView;
  ~NRSurroundUserViewForMap() override;

  static double measureWidth(std::int32_t faceType) { return faceSize(faceType) + 10; }
  static double measureHeight(std::int32_t faceType) { return faceSize(faceType) + 10; }

  void setDataSimpleAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                            const std::shared_ptr<NRDataGpsInfo>& gpsInfo) override;
  void setControlState(int state) override;
  void layoutSubviews() override;

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  void build();
};
