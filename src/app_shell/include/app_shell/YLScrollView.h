#pragma once
// The paging scroll view of the emoticon keyboard. A touch that lands on a
// face goes to the keyboard (the next responder) only, with the point kept
// in faceOriginalPoint; other touches go the scroll view's way. Moves and
// lifts reach the keyboard too. The fourth page and the last 8 points of
// every page hold no faces. Main thread only.

#include <memory>

#include "pf/ui/ScrollView.h"

class YLScrollView : public pf::ui::ScrollView {
 public:
  static constexpr double kFaceRightMargin = 8;
  static constexpr double kFaceBottomNarrow = 244;  // pages up to 768 wide
  static constexpr double kFaceBottomWide = 334;
  static constexpr int kPageWithoutFaces = 3;

  static std::shared_ptr<YLScrollView> initWithFrame(const pf::gfx::Rect& frame);
  explicit YLScrollView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~YLScrollView() override;

  // The point is in the scroll view's own (content) coordinates.
  bool isOnFace(pf::gfx::Point point) const;

  pf::gfx::Point faceOriginalPoint() const { return faceOriginalPoint_; }
  bool isDraged() const { return isDraged_; }
  bool isFace() const { return isFace_; }
  void setIsFace(bool v) { isFace_ = v; }

  void touchesBegan(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesMoved(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;
  void touchesCancelled(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

 private:
  pf::gfx::Point faceOriginalPoint_;
  bool isDraged_ = false;
  bool isFace_ = false;
};
