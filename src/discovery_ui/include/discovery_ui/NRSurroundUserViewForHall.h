#pragma once
// The hall's nearby-user tile (174 by 177): the framed face over a bottom bar
// with the gender icon and the distance from the viewer, the verified mark at
// the face's corner. It reports selection changes and clicks to its row.

#include "discovery_ui/NRBaseSurroundUserView.h"

namespace pf::ui {
class Label;
}

class NRSurroundUserViewForHall : public NRBaseSurroundUserView {
 public:
  static constexpr double kWidth = 174;
  static constexpr double kHeight = 177;

  static std::shared_ptr<NRSurroundUserViewForHall> initWithFaceType(std::int32_t faceType);
  using NRBaseSurroundUserView::NRBaseSurroundUserView;
  ~NRSurroundUserViewForHall() override;

  static double measureWidth(std::int32_t) { return kWidth; }
  static double measureHeight(std::int32_t) { return kHeight; }

  void setDataSimpleAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                            const std::shared_ptr<NRDataGpsInfo>& gpsInfo) override;
  void setSelected(bool selected, bool notify) override;
  void setSelected(bool selected) { setSelected(selected, true); }
  void setControlState(int state) override;
  void layoutSubviews() override;

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  const std::shared_ptr<pf::ui::Label>& lbsLabel() const { return lbsLabel_; }
  const std::shared_ptr<pf::ui::ImageView>& genderImgView() const { return genderImgView_; }
  const std::shared_ptr<pf::ui::ImageView>& authenLogoView() const { return authenLogoView_; }
  const std::shared_ptr<pf::ui::ImageView>& foregroundView() const { return foregroundView_; }

 private:
  void build();
  std::shared_ptr<pf::ui::ImageView> backgroundView_;
  std::shared_ptr<pf::ui::ImageView> bottomBarBgView_;
  std::shared_ptr<pf::ui::ImageView> genderImgView_;
  std::shared_ptr<pf::ui::Label> lbsLabel_;
};
