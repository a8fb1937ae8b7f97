#pragma once
// The referenced message in the unfolded pager banner: its text 12 points in
// from the sides, 7 below the top and 12 above the bottom of a rounded dark
// box.

#include "pictures_ui/NRRawReBroadcastContentView.h"

class NRRawOriginalContentView : public NRRawReBroadcastContentView {
 public:
  NRRawOriginalContentView();
  ~NRRawOriginalContentView() override;
  const std::shared_ptr<pf::ui::View>& originalBkgView() const { return originalBkgView_; }

 protected:
  pf::gfx::Point bodyOrigin() const override { return {12, 7}; }
  void finishUI() override;

 private:
  std::shared_ptr<pf::ui::View> originalBkgView_;
};
