#pragma once
// The skin chooser's full-screen layer over the root page: it carries the
// panel (NRSkinContentView), slides it up when shown and down again on a
// touch that ends outside it, then asks its delegate (the root page) to close
// it. The panel's requests go on to the delegate when it is set.
//
// Frames: the layer (0, 0, 768, 1004) in portrait, (0, 0, 1024, 748) in
// landscape; the panel shown at y 720 or 460, parked below the screen at
// 1024 or 768 with alpha 0.

#include <memory>

#include "app_shell_ui/NRSkinChooserView.h"
#include "settings_ui/NRSkinContentViewProtocol.h"

class NRSkinContentView;

class NRSkinMainView : public NRSkinChooserView, public NRSkinContentViewProtocol {
 public:
  static constexpr const char* kShowAnimation = "show Skin View";
  static constexpr const char* kRemoveAnimation = "View Remove";
  static constexpr double kShowDuration = 0.3;
  static constexpr double kRemoveDuration = 0.4;

  static std::shared_ptr<NRSkinMainView> initWithFrame(const pf::gfx::Rect& frame);
  explicit NRSkinMainView(const pf::gfx::Rect& frame);
  ~NRSkinMainView() override;

  static pf::gfx::Rect layerFrame(int orientation);
  static double shownY(int orientation);
  static double parkedY(int orientation);

  void setDelegate(std::weak_ptr<NRSkinMainViewProtocol> delegate) override { delegate_ = std::move(delegate); }
  std::shared_ptr<NRSkinMainViewProtocol> delegate() const { return delegate_.lock(); }
  const std::shared_ptr<NRSkinContentView>& skinContentView() const { return content_; }

  void showSkinContentWithAnimations() override;
  void willRotateToInterfaceOrientation(int orientation) override;
  void serviceWillEnterForeground() override;
  void touchesEnded(const pf::ui::TouchSet& touches, const pf::ui::Event& event) override;

  bool switchBgImage(const std::shared_ptr<const pf::gfx::Image>& image) override;
  bool switchBgImage() override;
  bool isShowBging() override;

 private:
  void build();
  std::weak_ptr<NRSkinMainViewProtocol> delegate_;
  std::shared_ptr<NRSkinContentView> content_;
  bool removing_ = false;
};
