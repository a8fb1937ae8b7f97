#pragma once
// The loading-result strip of list pages: a stretched background, a centred
// title and a state icon left of the title (state 2 success, state 4 error).
// showDialogWithRect slides it from a start to an end rectangle, holds it
// there and slides it back, on the animation clock. Main thread only.

#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class ImageView;
class Label;
}  // namespace pf::ui

class NRLoadingDialog : public pf::ui::View {
 public:
  static constexpr const char* kBackgroundImageName = "img_loadingBackgroud.png";
  static constexpr const char* kSuccessImageName = "img_loading_success.png";
  static constexpr const char* kErrorImageName = "img_loading_error.png";
  static constexpr int kStateSuccess = 2;
  static constexpr int kStateError = 4;
  // The move that holds the strip still between sliding down and back.
  static constexpr double kHoldOffset = 0.001;

  static std::shared_ptr<NRLoadingDialog> initWithFrame(const pf::gfx::Rect& frame, const std::string& title,
                                                        int state);
  explicit NRLoadingDialog(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRLoadingDialog() override;

  void setTitle(const std::string& title, int state);
  void showDialogWithRect(const pf::gfx::Rect& startRect, const pf::gfx::Rect& endRect, double showTime,
                          double stopTime);

  const std::shared_ptr<pf::ui::ImageView>& backgroundView() const { return background_; }
  const std::shared_ptr<pf::ui::Label>& titleLabel() const { return title_; }
  const std::shared_ptr<pf::ui::ImageView>& stateImageView() const { return stateView_; }
  double showTime() const { return showTime_; }
  double stopTime() const { return stopTime_; }
  const pf::gfx::Rect& startRect() const { return startRect_; }

  void layoutSubviews() override;

 private:
  void build(const std::string& title, int state);
  void updateStateImageView(const std::shared_ptr<pf::ui::ImageView>& view, int state);
  void viewDownDidStop(bool finished);
  void viewStopDidStop(bool finished);

  std::shared_ptr<pf::ui::ImageView> background_;
  std::shared_ptr<pf::ui::Label> title_;
  std::shared_ptr<pf::ui::ImageView> stateView_;
  double showTime_ = 0;
  double stopTime_ = 0;
  pf::gfx::Rect startRect_;
};
