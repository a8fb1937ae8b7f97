#pragma once
// A nearby user as a tile: the face picture in a frame whose look tells the
// user's gender and whether the tile is pressed (1) or selected (4). The
// face comes from the image manager at the size of the face type (0: 50,
// 1: 100, 2: 180 points); a late answer for a user the tile no longer shows
// is dropped. Touches reach the row's table only when
// postTouchEventToSuperView is set. Kinds: NRSurroundUserViewForHall and
// NRSurroundUserViewForMap. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pf/gfx/Geometry.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
namespace pf::ui {
class ImageView;
}
class NRDataGpsInfo;
class NRDataSimpleAccount;
class NRSurroundUserViewDelegate;

class NRBaseSurroundUserView : public pf::ui::View {
 public:
  static constexpr double kClickDelay = 0.1;
  enum ControlState : int { kNormal = 0, kPressed = 1, kSelected = 4 };

  explicit NRBaseSurroundUserView(std::int32_t faceType);
  ~NRBaseSurroundUserView() override;

  static double faceSize(std::int32_t faceType);
  std::int32_t faceType() const { return faceType_; }
  const std::shared_ptr<pf::ui::ImageView>& faceImgView() const { return faceImgView_; }
  std::shared_ptr<NRSurroundUserViewDelegate> selectorDelegate() const { return selectorDelegate_.lock(); }
  void setSelectorDelegate(const std::shared_ptr<NRSurroundUserViewDelegate>& d) { selectorDelegate_ = d; }
  const pf::gfx::EdgeInsets& contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(const pf::gfx::EdgeInsets& insets) { contentEdgeInsets_ = insets; }
  bool isSelected() const { return selected_; }
  const std::shared_ptr<NRDataSimpleAccount>& dataSimpleAccount() const { return dataSimpleAccount_; }
  const std::shared_ptr<NRDataGpsInfo>& dataGpsInfo() const { return dataGpsInfo_; }
  bool postTouchEventToSuperView() const { return postTouchEventToSuperView_; }
  void setPostTouchEventToSuperView(bool v) { postTouchEventToSuperView_ = v; }
  int controlState() const { return controlState_; }
  const std::optional<std::string>& faceRequest() const { return faceFinishNotificationName_; }

  virtual void setDataSimpleAccount(const std::shared_ptr<NRDataSimpleAccount>& account,
                                    const std::shared_ptr<NRDataGpsInfo>& gpsInfo);
  virtual void setSelected(bool selected, bool notify) { selected_ = selected; }
  virtual void setControlState(int state) { controlState_ = state; }
  void loadFaceIcon();

  // 0 male, 1 female, 2 unspecified: the index into the frame picture names.
  int genderIndex() const;

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 protected:
  void cancelFace();
  void faceLoadFinnish(const pf::core::Notification& n);
  void setFrameImage(const char* name);
  // Built once the tile is shared (the kinds' initWithFaceType).
  std::shared_ptr<pf::ui::ImageView> foregroundView_;
  std::shared_ptr<pf::ui::ImageView> authenLogoView_;
  std::shared_ptr<pf::ui::View> contentView_;

  std::int32_t faceType_;
  std::shared_ptr<pf::ui::ImageView> faceImgView_;
  std::weak_ptr<NRSurroundUserViewDelegate> selectorDelegate_;
  pf::gfx::EdgeInsets contentEdgeInsets_{0, 0, 0, 0};
  bool selected_ = false;
  std::shared_ptr<NRDataSimpleAccount> dataSimpleAccount_;
  std::shared_ptr<NRDataGpsInfo> dataGpsInfo_;
  bool postTouchEventToSuperView_ = false;
  std::optional<std::string> faceFinishNotificationName_;
  int controlState_ = kNormal;
};
