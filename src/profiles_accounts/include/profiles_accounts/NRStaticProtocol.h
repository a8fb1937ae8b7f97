#pragma once
// The receiver of a profile counter bar's button taps (the profile page).

namespace pf::ui {
class Control;
}

class NRStaticProtocol {
 public:
  virtual ~NRStaticProtocol() = default;
  virtual void onStaticViewBroadCastClicked(pf::ui::Control& sender) {}
  virtual void onStaticViewFavoriteClicked(pf::ui::Control& sender) {}
  virtual void onStaticViewFollowClicked(pf::ui::Control& sender) {}
  virtual void onStaticViewListenClicked(pf::ui::Control& sender) {}
};
