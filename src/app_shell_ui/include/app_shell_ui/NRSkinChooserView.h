#pragma once
// The skin chooser as the root page sees it. The chooser itself lives in a
// screen library above the shell and is made through
// NRShellHooks::makeSkinChooser; the root page is its delegate.

#include <memory>

#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}

// What the chooser asks of the root page.
class NRSkinMainViewProtocol {
 public:
  virtual ~NRSkinMainViewProtocol() = default;
  // Removes and releases the chooser.
  virtual void closeSkinMainView() = 0;
  // Shows the picture (or the store's current one) with the cross-fade; NO
  // while a fade still runs.
  virtual bool switchBgImage(const std::shared_ptr<const pf::gfx::Image>& image) = 0;
  virtual bool switchBgImage() = 0;
  virtual bool isShowBging() = 0;
};

// The full-screen layer that carries the chooser's panel.
class NRSkinChooserView : public pf::ui::View {
 public:
  using pf::ui::View::View;
  virtual void setDelegate(std::weak_ptr<NRSkinMainViewProtocol> delegate) = 0;
  virtual void showSkinContentWithAnimations() = 0;
  virtual void willRotateToInterfaceOrientation(int orientation) = 0;
  virtual void serviceWillEnterForeground() = 0;
};
