#pragma once
// The emoticon keyboard: three pages of 9 x 4 faces in a paging scroll view
// with dots under them. A tap on a face posts "__FaceChoosed__"; holding a
// face for 0.1 s lifts it into a floating preview that, dropped above the
// keyboard, posts "__FaceDraged__". Both carry the keyboard as object and
// "faceId" and "replaceText"; the keyboard writes into no text itself.
// Main thread only.

#include <cstdint>
#include <memory>

#include "pf/ui/ScrollView.h"
#include "pf/ui/View.h"

namespace pf::core {
class Timer;
}
namespace pf::ui {
class ImageView;
}
class JoloPageControl;
class YLScrollView;

inline constexpr const char* kFaceChoosedNotification = "__FaceChoosed__";
inline constexpr const char* kFaceDragedNotification = "__FaceDraged__";
inline constexpr const char* kFaceIdKey = "faceId";
inline constexpr const char* kReplaceTextKey = "replaceText";

class NRFaceKeyBoard : public pf::ui::View, public pf::ui::ScrollViewDelegate {
 public:
  static constexpr int kColumns = 9;
  static constexpr int kRows = 4;
  static constexpr int kPages = 3;
  static constexpr double kLongPress = 0.1;
  static constexpr double kFly = 0.3;
  static constexpr double kPanelSide = 160;

  static std::shared_ptr<NRFaceKeyBoard> initWithFrame(const pf::gfx::Rect& frame, int interfaceOrientation);
  explicit NRFaceKeyBoard(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRFaceKeyBoard() override;

  void resetFaceboardImage(int interfaceOrientation);
  void layoutScrollImages();
  std::int32_t getPageNumber() const;
  void setPageNumber(std::int32_t page);
  std::int32_t faceIdFromTouchPoint(pf::gfx::Point point) const;
  void loadGifView(const std::shared_ptr<pf::ui::ImageView>& view, std::int32_t faceId);
  void animateDragedFaceToPosition(pf::gfx::Point point);
  void animateDragedFaceToChatTable();
  void moveDragPanelToCGPoint(pf::gfx::Point point);
  void faceImageSelected();

  void scrollViewDidScroll(pf::ui::ScrollView& scrollView) override;
  void pageControlDidChange();

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  const std::shared_ptr<YLScrollView>& scrollView1() const { return scrollView_; }
  const std::shared_ptr<JoloPageControl>& pageControl() const { return pageControl_; }
  const std::shared_ptr<pf::ui::ImageView>& dragedPanel() const { return dragedPanel_; }
  const std::shared_ptr<pf::ui::ImageView>& dragedFace() const { return dragedFace_; }
  std::int32_t dragedFaceId() const { return dragedFaceId_; }
  bool isLoadFlashSucc() const { return isLoadFlashSucc_; }
  double boardWdith() const { return boardWdith_; }

 private:
  void build(int interfaceOrientation);
  void cancelTimer();
  void post(const char* name, std::int32_t faceId);
  pf::gfx::Point originalPoint() const;

  std::shared_ptr<YLScrollView> scrollView_;
  std::shared_ptr<JoloPageControl> pageControl_;
  std::shared_ptr<pf::ui::ImageView> dragedPanel_;
  std::shared_ptr<pf::ui::ImageView> dragedFace_;
  std::shared_ptr<pf::core::Timer> timer_;
  double boardWdith_ = 0;
  std::int32_t dragedFaceId_ = -1;
  bool isLoadFlashSucc_ = false;
};
