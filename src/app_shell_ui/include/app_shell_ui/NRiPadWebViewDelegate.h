#pragma once
// The page controller as the web panel's delegate.

class NRWebPanel;

class NRiPadWebViewDelegate {
 public:
  virtual ~NRiPadWebViewDelegate();
  // The user closed the panel.
  virtual void iPadWebViewDidClose() = 0;
  // The panel's hide animation ended; it can be removed.
  virtual void iPadWebViewCloseAnimationDidStop(NRWebPanel& panel) = 0;
};
