/*
 * Declares a row of buttons addressed by integer tag, with one delegate callback per kind of
 * action. NRRawImageContentBannerView implements that delegate.
 */
#pragma once
// The pager banner's action row: rebroadcast, comment, keep and save, four
// icon buttons 50 points square whose taps go to the delegate.

#include <array>
#include <memory>

#include "pf/ui/View.h"

class NRImageToolBarButton;

class NRImageToolBarDelegate {
 public:
  virtual ~NRImageToolBarDelegate() = default;
  virtual void reBroadcastBtnClicked() = 0;
  virtual void commentBtnClicked() = 0;
  virtual void collectBtnClicked() = 0;
  virtual void saveBtnClicked() = 0;
};

class NRRawImageToolBar : public pf::ui::View {
 public:
  // The values run from 0 to 3 without gaps, matching the four slots of imageToolBarBtn_; a fifth
  // kind would need a larger array.
  enum Kind { kReBroadcast = 0, kComment = 1, kCollect = 2, kSave = 3 };

  static std::shared_ptr<NRRawImageToolBar> create(const pf::gfx::Rect& frame);
  explicit NRRawImageToolBar(const pf::gfx::Rect& frame);  // use create
  ~NRRawImageToolBar() override;

  void setToolBarBtnEnabled(bool enabled, int tag);
  void toolBarBtnClicked(int tag);
  void layoutSubviews() override;

  std::shared_ptr<NRImageToolBarDelegate> toolBarDelegate() const { return delegate_.lock(); }
  void setToolBarDelegate(std::weak_ptr<NRImageToolBarDelegate> d) { delegate_ = std::move(d); }
  int currentType() const { return currentType_; }
  std::shared_ptr<NRImageToolBarButton> button(int tag) const;

 private:
  void initUI();
  void buildToolBarBtn(const pf::gfx::Rect& frame, int tag);
  std::array<std::shared_ptr<NRImageToolBarButton>, 4> imageToolBarBtn_;
  // Starts at -1, which is outside Kind, so it equals no button's kind until assigned.
  int currentType_ = -1;
  // Weak because the banner owns its toolbar by shared pointer; a strong pointer back to it would
  // keep both alive.
  std::weak_ptr<NRImageToolBarDelegate> delegate_;
};
