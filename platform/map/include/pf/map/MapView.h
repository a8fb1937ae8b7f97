#pragma once
// The map view: shows a region of the Mercator plane (centre and span,
// stretched to the view's bounds), holds annotations and places a view for
// each (the delegate's, else the default pin), and converts between
// coordinates and points of any view. Drawn as a plain surface with a grid
// of latitude and longitude lines; no tiles. Main thread only.

#include <memory>
#include <vector>

#include "pf/map/Geometry.h"
#include "pf/ui/View.h"

namespace pf::map {

class Annotation;
class AnnotationView;
class MapView;

class MapViewDelegate {
 public:
  virtual ~MapViewDelegate() = default;
  // The view for an annotation; null gives the default pin.
  virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map, const std::shared_ptr<Annotation>& annotation) {
    return nullptr;
  }
  virtual void regionDidChange(MapView& map, bool animated) {}
};

class MapView : public pf::ui::View {
 public:
  static constexpr double kDefaultSpan = 0.05;

  explicit MapView(const pf::gfx::Rect& frame);
  ~MapView() override;

  Region region() const { return region_; }
  // A span that is not positive keeps the current one; the centre is clamped.
  void setRegion(const Region& region, bool animated = false);
  Coordinate centerCoordinate() const { return region_.center; }
  void setCenterCoordinate(Coordinate center, bool animated = false);
  MapType mapType() const { return mapType_; }
  void setMapType(MapType type);

  // The map rectangle the bounds show.
  MapRect visibleMapRect() const;

  void addAnnotation(const std::shared_ptr<Annotation>& annotation);
  void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
  void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
  // The view shown for an annotation of this map (null for others).
  std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<Annotation>& annotation) const;

  // Conversions; a null view means this map view.
  pf::gfx::Point convertCoordinateToPoint(Coordinate coordinate, const pf::ui::View* toView = nullptr) const;
  Coordinate convertPointToCoordinate(pf::gfx::Point point, const pf::ui::View* fromView = nullptr) const;

  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  void placeViews();
  pf::gfx::Point pointInSelf(Coordinate coordinate) const;

  Region region_{{0, 0}, {kDefaultSpan, kDefaultSpan}};
  MapType mapType_ = MapType::Standard;
  std::vector<std::shared_ptr<Annotation>> annotations_;
  std::vector<std::shared_ptr<AnnotationView>> views_;
  std::weak_ptr<MapViewDelegate> delegate_;
};

}  // namespace pf::map
