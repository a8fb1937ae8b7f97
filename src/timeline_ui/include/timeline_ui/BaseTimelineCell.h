#pragma once
// The base of every message row: holds the row's cell layout, a click
// delegate (the page, not retained) and one content view, and owns the three
// image downloads of the row (author's face, picture thumbnail, video shot)
// through the shared image manager. It starts them when the list asks,
// passes arriving images to the content view, and cancels what is pending
// when the row is reused or goes away. A row computes no geometry.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "pf/core/Object.h"
#include "pf/ui/TableViewCell.h"

namespace pf::gfx {
class Image;
}

namespace pf::core {
struct Notification;
}
class BaseCellContentView;
class NRMsgDetailedCellLayout;
class NRMsgItemViewProtocol;

class BaseTimelineCell : public pf::ui::TableViewCell {
 public:
  using LayoutRef = std::shared_ptr<NRMsgDetailedCellLayout>;
  using ImageRef = std::shared_ptr<const pf::gfx::Image>;
  using OptText = std::optional<std::string>;

  // The three kinds of download, with what they ask of the image manager.
  enum class ImageKind { FaceIcon, ImageThumbnail, VideoThumbnail };

  BaseTimelineCell(pf::ui::TableViewCellStyle style, std::string reuseIdentifier);
  ~BaseTimelineCell() override;

  // An empty row (for an index without a record): no layout, no content.
  template <class Cell>
  static std::shared_ptr<Cell> initDefaultWithStyle(int style, const std::string& reuseIdentifier,
                                                    const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
    auto cell = std::make_shared<Cell>(static_cast<pf::ui::TableViewCellStyle>(style), reuseIdentifier);
    cell->delegate_ = delegate;
    return cell;
  }
  // A row built from the layout at once; its frame is the layout's cellRect.
  template <class Cell>
  static std::shared_ptr<Cell> initWithStyle(int style, const std::string& reuseIdentifier, const LayoutRef& layout,
                                             const std::shared_ptr<NRMsgItemViewProtocol>& delegate) {
    auto cell = initDefaultWithStyle<Cell>(style, reuseIdentifier, delegate);
    cell->takeLayout(layout);
    return cell;
  }

  // Reuse: cancels the pending downloads, takes the layout, rebuilds.
  void resetByCellLayout(const LayoutRef& layout);

  const LayoutRef& contentLayout() const { return contentLayout_; }
  const std::shared_ptr<BaseCellContentView>& messageContentView() const { return contentView_; }
  std::shared_ptr<NRMsgItemViewProtocol> delegate() const { return delegate_.lock(); }

  // Hooks.
  virtual void buildSubView() {}
  virtual void setBgView();
  virtual void setRefMsgBgViewWithStatus(bool selected) {}

  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override {}

  // Downloads.
  void loadFaceIcon() { load(ImageKind::FaceIcon); }
  void loadImageThumbnail() { load(ImageKind::ImageThumbnail); }
  void loadVideoThumbnail() { load(ImageKind::VideoThumbnail); }
  void faceIconLoadFinish(const pf::core::Notification& n) { loadFinish(ImageKind::FaceIcon, n); }
  void imageThumbnailFinish(const pf::core::Notification& n) { loadFinish(ImageKind::ImageThumbnail, n); }
  void videoThumbnailFinish(const pf::core::Notification& n) { loadFinish(ImageKind::VideoThumbnail, n); }
  virtual void setFaceIcon(const ImageRef& image);
  virtual void setImageThumbnail(const ImageRef& image);
  virtual void setVideoThumbnail(const ImageRef& image);
  // What each kind downloads (null: nothing), and the context of every download.
  virtual OptText faceIconUrl() const;
  virtual OptText imageThumbnailUrl() const;
  virtual OptText videoThumbnailUrl() const;
  virtual pf::core::ObjectRef requestContext() const;

  // The pending finish name of a kind (none after a cache hit or an answer).
  const OptText& requestHandle(ImageKind kind) const { return handles_[static_cast<int>(kind)]; }

 protected:
  void takeLayout(const LayoutRef& layout);
  // The content view of a build (subclasses make and set it).
  void setMessageContentView(std::shared_ptr<BaseCellContentView> view) { contentView_ = std::move(view); }

  LayoutRef contentLayout_;
  std::shared_ptr<BaseCellContentView> contentView_;
  std::weak_ptr<NRMsgItemViewProtocol> delegate_;

 private:
  void load(ImageKind kind);
  void loadFinish(ImageKind kind, const pf::core::Notification& n);
  void cancel(ImageKind kind);
  OptText urlOf(ImageKind kind) const;
  void deliver(ImageKind kind, const ImageRef& image);

  OptText handles_[3];
};
