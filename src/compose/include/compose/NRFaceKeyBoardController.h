#pragma once
// Shows one emoticon keyboard docked at the bottom of the screen for a page
// (the base page controller opens it on request): slides it in and out and
// announces its height ("kNotificationFaceKeyBoardWillShow" with
// "kUserInfoFaceKeyBoardHeight", "kNotificationFaceKeyBoardWillHide"). A
// rotation rebuilds the keyboard on the same page. Main thread only.

#include <memory>

#include "app_shell_ui/NRScreenPage.h"
#include "pf/ui/ViewController.h"

class NRFaceKeyBoard;

inline constexpr const char* kNotificationFaceKeyBoardWillShow = "kNotificationFaceKeyBoardWillShow";
inline constexpr const char* kNotificationFaceKeyBoardWillHide = "kNotificationFaceKeyBoardWillHide";
inline constexpr const char* kUserInfoFaceKeyBoardHeight = "kUserInfoFaceKeyBoardHeight";

class NRFaceKeyBoardController : public pf::ui::ViewController, public NRScreenPage {
 public:
  static constexpr double kPortraitHeight = 264;
  static constexpr double kLandscapeHeight = 351;
  static constexpr double kSlide = 0.2;

  // Makes the page factory's emoticon keyboard this controller.
  static void registerWithPageFactory();

  NRFaceKeyBoardController();
  ~NRFaceKeyBoardController() override;

  static pf::gfx::Rect viewFrameAtOrientation(int orientation);

  NRScreenKind screenKind() const override { return NRScreenKind::FaceKeyBoard; }
  void hideFaceKeyBoardAnimation() override;
  bool isHidingKeyBoard() const override { return isHidingKeyBoard_; }

  void viewDidLoad() override;
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }
  void willRotateToInterfaceOrientation(int orientation, double duration) override;
  void didRotateFromInterfaceOrientation(int fromOrientation) override;

  const std::shared_ptr<NRFaceKeyBoard>& faceKeyBoard() const { return faceKeyBoard_; }

 private:
  void postShow();
  std::shared_ptr<NRFaceKeyBoard> faceKeyBoard_;
  bool isHidingKeyBoard_ = false;
};
