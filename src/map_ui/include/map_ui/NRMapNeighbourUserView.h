#pragma once
// A nearby user on the map: the round head picture inside a ring coloured by
// gender, the ring's point on the user's place, and the verified mark for
// verified accounts. Selecting it highlights the ring and reports the user.

#include "map_ui/NRMapAnnotationBaseView.h"

class NRDataSimpleAccount;
class NRImageView;
namespace pf::ui {
class ImageView;
}

class NRMapNeighbourUserView : public NRMapAnnotationBaseView {
 public:
  static constexpr const char* kReuseIdentifier = "UserAnnotationViewID";
  static std::shared_ptr<NRMapNeighbourUserView> initWithAnnotation(std::shared_ptr<pf::map::Annotation> annotation,
                                                                    std::string reuseIdentifier,
                                                                    std::weak_ptr<NRMapAnnotationProtocol> delegate);
  using NRMapAnnotationBaseView::NRMapAnnotationBaseView;
  ~NRMapNeighbourUserView() override;

  void setAnnotation(std::shared_ptr<pf::map::Annotation> annotation) override;
  void setSelected(bool selected, bool animated) override;
  void setSubViews() override;
  void adjustCenterOffset() override;

  const std::shared_ptr<NRDataSimpleAccount>& account() const { return account_; }
  void setAccount(std::shared_ptr<NRDataSimpleAccount> account);
  const std::shared_ptr<NRImageView>& faceView() const { return faceView_; }
  const std::shared_ptr<pf::ui::ImageView>& decoView() const { return decoView_; }
  const std::shared_ptr<pf::ui::ImageView>& vipView() const { return vipView_; }
  // The ring pictures' names for a gender (normal, highlighted).
  static std::pair<const char*, const char*> ringNames(int gender);

 private:
  std::shared_ptr<NRDataSimpleAccount> account_;
  std::shared_ptr<NRImageView> faceView_;
  std::shared_ptr<pf::ui::ImageView> decoView_;
  std::shared_ptr<pf::ui::ImageView> vipView_;
};
