#pragma once
// The base of every message row's content view: built from the row's cell
// layout (every rectangle and font size comes from it), with a white
// background, the row separator, and builders of the footer pieces (time,
// source, location mark and address, music mark, forward count). Subclasses
// build their views in setViewFrame and take downloaded images through the
// image hooks. Main thread only.

#include <memory>

#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}

class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;

class BaseCellContentView : public pf::ui::View {
 public:
  using LayoutRef = std::shared_ptr<NRMsgDetailedCellLayout>;
  using ImageRef = std::shared_ptr<const pf::gfx::Image>;

  static constexpr const char* kLocationIconName = "t_pelto_md_icon_lbs.png";
  static constexpr const char* kAudioIconName = "t_pelto_md_icon_music.png";
  static constexpr const char* kRefCountBadgeName = "icon_ref_count_bg.png";
  static constexpr std::uint32_t kFooterTextColor = 0xB1B1B1;
  // The separator starts this far from the left edge.
  static constexpr double kSeparatorInset = 75;

  explicit BaseCellContentView(const pf::gfx::Rect& frame = {});
  ~BaseCellContentView() override;

  // Frame = the layout's cellRect, white background, keeps the layout, then
  // setViewFrame. Set the delegates first: building reads them.
  void initWithLayout(const LayoutRef& layout);

  const LayoutRef& cellLayout() const { return cellLayout_; }
  std::shared_ptr<NRMsgItemViewProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NRMsgItemViewProtocol>& delegate) { delegate_ = delegate; }

  // Hooks.
  virtual void setViewFrame() {}
  virtual void setRefMsgBgFrame() {}
  virtual void setFaceIcon(const ImageRef& image) {}
  virtual void setImageThumbnail(const ImageRef& image) {}
  virtual void setVideoThumbnail(const ImageRef& image) {}
  virtual void setEditing(bool editing, bool animated) {}

  // Footer builders: each adds its views and keeps no reference to them.
  void setPostTimeFrame();
  void setPostOriginFrame();
  void setLocationIconFrame();
  void setLocationAddressFrame();
  void setAudioIconFrame();
  void setRefTimesFrame();

  // The row separator.
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 protected:
  // Where the separator starts from the drawn rectangle's left edge.
  virtual double separatorInset() const { return kSeparatorInset; }

  LayoutRef cellLayout_;
  std::weak_ptr<NRMsgItemViewProtocol> delegate_;
};
