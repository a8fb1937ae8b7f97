#pragma once
// The stand-in full-screen screen for a kind whose screen is not plugged in
// yet (NRPageFactory): a plain page with the screen's class name and the
// request it was made for; map stand-ins record the points added.

#include <utility>
#include <vector>

#include "app_shell_ui/NRScreenPage.h"
#include "pf/ui/ViewController.h"

class NRPlaceholderViewController : public pf::ui::ViewController, public NRScreenPage {
 public:
  explicit NRPlaceholderViewController(NRScreenRequest request);
  ~NRPlaceholderViewController() override;

  NRScreenKind screenKind() const override { return request_.kind; }
  const NRScreenRequest& request() const { return request_; }
  void loadView() override;
  void addPoiObjectWithLaitude(double latitude, double longitude) override { points.emplace_back(latitude, longitude); }
  void hideFaceKeyBoardAnimation() override { hiding_ = true; }
  bool isHidingKeyBoard() const override { return hiding_; }
  bool shouldAutorotateToInterfaceOrientation(int) override { return true; }

  std::vector<std::pair<double, double>> points;

 private:
  NRScreenRequest request_;
  bool hiding_ = false;
};
