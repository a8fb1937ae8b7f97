#pragma once
// One place of the operation area, 94 by 116: a picture over a button with
// a title. The four entries show a bundle icon; a banner shows its record's
// picture once the download arrived and then tells its delegate. Main
// thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}  // namespace pf::core
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRDataBannerInfo;
class NROperationBannerCell;

class NROperationBannerCellProtocol {
 public:
  virtual ~NROperationBannerCellProtocol();
  virtual void stateIsReadyOfBannerCell(NROperationBannerCell& cell) = 0;
};

class NROperationBannerCell : public pf::ui::View {
 public:
  static constexpr double kWidth = 94;
  static constexpr double kHeight = 116;
  // The picture kind under which the image manager keeps banner pictures.
  static constexpr int kBannerImageType = 9;

  static std::shared_ptr<NROperationBannerCell> initWithFrame(const pf::gfx::Rect& frame);
  explicit NROperationBannerCell(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NROperationBannerCell() override;

  void setDelegate(const std::shared_ptr<NROperationBannerCellProtocol>& d) { delegate_ = d; }
  void setBannerInfo(const std::shared_ptr<NRDataBannerInfo>& info);
  const std::shared_ptr<NRDataBannerInfo>& bannerInfo() const { return bannerInfo_; }
  void setTitle(const std::string& title);
  void requestImageFromURL(const std::string& url);

  const std::shared_ptr<pf::ui::Button>& button() const { return button_; }
  const std::shared_ptr<pf::ui::ImageView>& iconImageView() const { return iconImageView_; }
  const std::shared_ptr<pf::ui::Label>& titleLable() const { return titleLable_; }
  bool isLoadingImage() const { return loadImageHandler_.has_value(); }

 private:
  void build();
  void cancelImageRequest();
  void imageLoadFinish(const pf::core::Notification& n);

  std::shared_ptr<pf::ui::Button> button_;
  std::shared_ptr<pf::ui::ImageView> iconImageView_;
  std::shared_ptr<pf::ui::Label> titleLable_;
  std::shared_ptr<NRDataBannerInfo> bannerInfo_;
  std::optional<std::string> loadImageHandler_;
  std::weak_ptr<NROperationBannerCellProtocol> delegate_;
};
