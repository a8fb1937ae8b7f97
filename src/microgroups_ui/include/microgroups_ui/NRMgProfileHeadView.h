#pragma once
// The head of a group's profile page: the group icon (a button), name and
// number, a lock for a private group, the close button and the shadow strip
// that lies over the top of the list below.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class ImageView;
class Label;
}  // namespace pf::ui
class NRDataWQDtl;

class NRMgProfileHeadProtocol {
 public:
  virtual ~NRMgProfileHeadProtocol();
  virtual void onMgProfileHeadButtonClicked() = 0;
  virtual void onMgProfileHeadCloseClicked() = 0;
};

class NRMgProfileHeadView : public pf::ui::View {
 public:
  static constexpr double kHeight = 97;

  static std::shared_ptr<NRMgProfileHeadView> initWithFrame(const pf::gfx::Rect& frame,
                                                            const std::shared_ptr<NRMgProfileHeadProtocol>& delegate);
  explicit NRMgProfileHeadView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRMgProfileHeadView() override;

  void setGroupId(std::int64_t groupId, const std::optional<std::string>& groupName);
  void setGroupInfo(const std::shared_ptr<NRDataWQDtl>& info);
  void setFaceView(const std::shared_ptr<const pf::gfx::Image>& image);

  const std::shared_ptr<pf::ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<pf::ui::Label>& idLabel() const { return idLabel_; }
  const std::shared_ptr<pf::ui::Button>& faceButton() const { return faceButton_; }
  const std::shared_ptr<pf::ui::ImageView>& faceView() const { return faceView_; }
  const std::shared_ptr<pf::ui::ImageView>& privateIconView() const { return privateIconView_; }
  const std::shared_ptr<pf::ui::Button>& closeButton() const { return closeButton_; }

 private:
  void build();

  std::weak_ptr<NRMgProfileHeadProtocol> delegate_;
  std::shared_ptr<pf::ui::Label> nameLabel_;
  std::shared_ptr<pf::ui::Label> idLabel_;
  std::shared_ptr<pf::ui::Button> faceButton_;
  std::shared_ptr<pf::ui::ImageView> faceView_;
  std::shared_ptr<pf::ui::ImageView> privateIconView_;
  std::shared_ptr<pf::ui::ImageView> shadowSpliter_;
  std::shared_ptr<pf::ui::Button> closeButton_;
};
