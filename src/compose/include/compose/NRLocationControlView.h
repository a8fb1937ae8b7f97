#pragma once
// The location part of the editor's toolbar: the location switch, the chosen
// place's name (a button that opens the place chooser), a busy indicator and
// an error line that fades by itself. Taps on the two buttons go to the
// delegate (the toolbar), which tells them apart by tag. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::ui {
class ActivityIndicatorView;
class Button;
class Label;
}  // namespace pf::ui
class NRLocationButton;

class NRLocationControlViewDelegate {
 public:
  virtual ~NRLocationControlViewDelegate() = default;
  virtual void buttonClicked(const std::shared_ptr<pf::ui::Button>& button) {}
  virtual void nameLabelClicked(const std::shared_ptr<pf::ui::Button>& button) {}
};

class NRLocationControlView : public pf::ui::View {
 public:
  static constexpr double kWidth = 212;
  static constexpr double kHeight = 42;
  static constexpr double kNameMaxWidth = 112;
  static constexpr double kFade = 0.5;
  static constexpr double kErrorHold = 1.0;
  static constexpr std::uint32_t kNameColour = 0x333537;
  static constexpr std::uint32_t kErrorColour = 0x85665E;

  // Keeps the origin; the size is always 212 x 42.
  static std::shared_ptr<NRLocationControlView> initWithFrame(const pf::gfx::Rect& frame);
  static std::shared_ptr<NRLocationControlView> init() { return initWithFrame({}); }
  explicit NRLocationControlView(const pf::gfx::Rect& frame);  // use initWithFrame
  ~NRLocationControlView() override;

  // 1: no place attached (the plain look); anything else: a place is kept.
  void setLocationButtonType(std::int32_t type);
  std::int32_t locationButtonType() const { return locationButtonType_; }
  void setLocationName(const std::string& name);
  void hideLocationName();
  void setGuageHide(bool hide);
  bool isGauageHide() const;
  void setErrorInfo(const std::string& text);

  const std::shared_ptr<pf::ui::Button>& locationButton() const { return locationButton_; }
  const std::shared_ptr<NRLocationButton>& nameButton() const { return nameButton_; }
  const std::shared_ptr<pf::ui::Label>& errorInfoLabel() const { return errorInfoLabel_; }
  const std::shared_ptr<pf::ui::ActivityIndicatorView>& guageView() const { return guageView_; }
  std::shared_ptr<NRLocationControlViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRLocationControlViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  void build();
  void buttonTapped(const std::shared_ptr<pf::ui::Button>& button);
  void cancelDelayed();
  void hideErrorLater();
  std::shared_ptr<NRLocationControlView> self();

  std::shared_ptr<pf::ui::Button> locationButton_;
  std::shared_ptr<NRLocationButton> nameButton_;
  std::shared_ptr<pf::ui::Label> errorInfoLabel_;
  std::shared_ptr<pf::ui::ActivityIndicatorView> guageView_;
  std::int32_t locationButtonType_ = 1;
  std::weak_ptr<NRLocationControlViewDelegate> delegate_;
  // Bumped by every step that cancels the error line's pending fade.
  std::uint64_t errorGeneration_ = 0;
};
