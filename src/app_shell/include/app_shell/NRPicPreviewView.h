#pragma once
// The dimmed overlay that holds the editor's picture preview: a black
// background at alpha 0.5 over the whole usable screen (1024 x 748 in
// landscape, 768 x 1004 in portrait, whatever size is asked for) and the
// 638 x 713 preview at (194, 10) in landscape or (65, 134) in portrait.
// The preview itself belongs to the editor, which registers a maker for it;
// without one a plain picture view stands in. Main thread only.

#include <functional>
#include <memory>

#include "pf/ui/View.h"

namespace pf::gfx {
class Image;
}
// The editor's preview delegate (declared by the editor; passed along here).
class NRPreviewViewDelegate;

// What the overlay needs of the editor's preview view.
class NRPicPreviewContent {
 public:
  virtual ~NRPicPreviewContent();
  virtual std::shared_ptr<pf::ui::View> view() const = 0;
  virtual void addImage(const std::shared_ptr<const pf::gfx::Image>& image) = 0;
  virtual void setDelegate(std::weak_ptr<NRPreviewViewDelegate> delegate) = 0;
};

class NRPicPreviewView : public pf::ui::View {
 public:
  using PreviewMaker = std::function<std::shared_ptr<NRPicPreviewContent>(const pf::gfx::Rect& frame)>;
  // Installs the maker of preview views; returns the one it replaced.
  static PreviewMaker setPreviewMaker(PreviewMaker maker);

  static pf::gfx::Rect overlayFrameForOrientation(int orientation);
  static pf::gfx::Rect previewFrameForOrientation(int orientation);

  // The size asked for is ignored (see above).
  static std::shared_ptr<NRPicPreviewView> initWithFrame(const pf::gfx::Rect& frame);
  static std::shared_ptr<NRPicPreviewView> initWithFrame(const pf::gfx::Rect& frame,
                                                         std::shared_ptr<const pf::gfx::Image> picture,
                                                         std::weak_ptr<NRPreviewViewDelegate> delegate);
  NRPicPreviewView();  // use initWithFrame
  ~NRPicPreviewView() override;

  void willRotateToInterfaceOrientation(int orientation);

  const std::shared_ptr<pf::ui::View>& backgroundView() const { return background_; }
  const std::shared_ptr<NRPicPreviewContent>& preview() const { return preview_; }
  const std::shared_ptr<const pf::gfx::Image>& picture() const { return picture_; }
  std::shared_ptr<NRPreviewViewDelegate> delegate() const { return delegate_.lock(); }

 private:
  void build();
  void applyOrientation(int orientation);
  std::shared_ptr<pf::ui::View> background_;
  std::shared_ptr<NRPicPreviewContent> preview_;
  std::shared_ptr<const pf::gfx::Image> picture_;
  std::weak_ptr<NRPreviewViewDelegate> delegate_;
};
