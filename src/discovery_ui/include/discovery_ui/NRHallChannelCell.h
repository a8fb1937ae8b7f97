#pragma once
// One channel button of the channel panel (64 by 90): the icon over its
// title, the tap reaching the row through the cell's button. A selected cell
// shows its title dark and bold. The two kinds: NRHallDefaultCell (a channel
// the client defines, a bundle icon) and NRHallCustomCell (a server channel,
// its icon fetched from one of its icon addresses). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/Control.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRChannelInfo;

class NRHallChannelCell : public pf::ui::View {
 public:
  static constexpr const char* kBackgroundImage = "t_pelto_guangchang_pindao_dedault.png";
  static constexpr int kIconSize = 60;
  static constexpr int kIconImageType = 7;

  explicit NRHallChannelCell(const pf::gfx::Rect& frame);  // use the kinds' initWithFrame
  ~NRHallChannelCell() override;

  virtual void setChannelData(const std::shared_ptr<NRChannelInfo>& info) = 0;
  const std::shared_ptr<NRChannelInfo>& channelData() const { return channelData_; }
  void setTitle(const std::string& title);
  void setIconImage(std::shared_ptr<pf::gfx::Image> image);
  void setBkgImage(std::shared_ptr<pf::gfx::Image> image);
  bool isSelect() const { return isSelected_; }
  void setSelect(bool selected);
  void setTarget(std::weak_ptr<const void> owner, pf::ui::Control::Action action);
  std::int32_t indexInRow() const { return indexInRow_; }
  void setIndexInRow(std::int32_t i) { indexInRow_ = i; }
  const std::shared_ptr<pf::ui::Button>& button() const { return button_; }
  const std::shared_ptr<pf::ui::ImageView>& iconImageView() const { return iconImageView_; }
  const std::shared_ptr<pf::ui::ImageView>& bkgImageView() const { return bkgImageView_; }
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return titleLable_; }
  const std::optional<std::string>& imageRequest() const { return imageRequest_; }
  virtual void adjustUIElement() {}
  virtual void randomIcon() {}
  // Fetches the icon at the address (nothing while a fetch runs, without a
  // server channel or for an empty address).
  void freshImage(const std::optional<std::string>& url);

 protected:
  // The button and the picture views (the factories call it once made).
  void build();
  void imageDownLoadFinish(const pf::core::Notification& n);
  void cancelImageRequest();

  std::shared_ptr<pf::ui::Button> button_;
  std::shared_ptr<pf::ui::ImageView> bkgImageView_;
  std::shared_ptr<pf::ui::ImageView> iconImageView_;
  std::shared_ptr<pf::ui::Label> titleLable_;
  std::shared_ptr<pf::gfx::Image> image_;
  std::shared_ptr<pf::gfx::Image> bkgImage_;
  std::shared_ptr<NRChannelInfo> channelData_;
  std::optional<std::string> imageRequest_;
  bool isSelected_ = false;
  std::int32_t indexInRow_ = 0;
};
