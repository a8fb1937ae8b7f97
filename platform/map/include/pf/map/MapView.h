#pragma once
// The map view: shows a region of the Mercator plane and holds annotations
// with a view for each (the delegate's, else the default pin). The region
// asked for is fitted to the view's aspect (centre kept, the narrower span
// widened, no zoom-level snapping), so one map point is as many view points
// across as down. Converts between coordinates, map points, view points,
// rects and regions. The user moves the map with a one-finger pan, zooms
// with a two-finger pinch, and selects annotation views by tapping them;
// the map also carries a long-press recogniser whose targets its owner adds.
// Drawn without tiles: plain ground, a graticule and a few place names from
// a table of its own. Main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pf/map/Geometry.h"
#include "pf/ui/View.h"

namespace pf::ui {
class GestureRecognizer;
class LongPressGestureRecognizer;
class PanGestureRecognizer;
class TapGestureRecognizer;
class Label;
}  // namespace pf::ui

namespace pf::map {

class Annotation;
class AnnotationView;
class MapView;
class PinchRecognizer;

// What moved the region last.
enum class RegionChangeCause : int { Code = 0, Pan = 1, Pinch = 2 };

class MapViewDelegate {
 public:
  virtual ~MapViewDelegate() = default;
  // The view for an annotation; null gives the default pin.
  virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map, const std::shared_ptr<Annotation>& annotation) {
    return nullptr;
  }
  // The views the map just added (one call per add operation).
  virtual void didAddAnnotationViews(MapView& map, const std::vector<std::shared_ptr<AnnotationView>>& views) {}
  virtual void didSelectAnnotationView(MapView& map, const std::shared_ptr<AnnotationView>& view) {}
  virtual void didDeselectAnnotationView(MapView& map, const std::shared_ptr<AnnotationView>& view) {}
  virtual void regionWillChange(MapView& map, bool animated) {}
  virtual void regionDidChange(MapView& map, bool animated) {}
};

class MapView : public pf::ui::View {
 public:
  static constexpr double kDefaultSpan = 0.05;
  // Region changes asked for with animation move the annotation views over this time.
  static constexpr double kRegionAnimationDuration = 0.3;
  // The widest span the map shows.
  static constexpr double kMaxLongitudeDelta = 360.0;

  explicit MapView(const pf::gfx::Rect& frame);
  ~MapView() override;

  // The region shown: the one asked for, fitted to the view.
  Region region() const;
  // Spans that are not positive (or not finite) after fitting keep the
  // current ones; the centre is clamped to the projection.
  void setRegion(const Region& region, bool animated = false);
  Region regionThatFits(const Region& region) const;
  Coordinate centerCoordinate() const { return requested_.center; }
  void setCenterCoordinate(Coordinate center, bool animated = false);
  MapType mapType() const { return mapType_; }
  void setMapType(MapType type);

  // The map rectangle the bounds show (its aspect is the bounds' aspect).
  MapRect visibleMapRect() const;
  void setVisibleMapRect(const MapRect& rect, bool animated = false);
  // What moved the region last, and whether a gesture is moving it now.
  RegionChangeCause lastChangeCause() const { return cause_; }

  void addAnnotation(const std::shared_ptr<Annotation>& annotation);
  void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
  void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
  const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
  // The annotations whose points lie in a map rect, in the map's order.
  std::vector<std::shared_ptr<Annotation>> annotationsInMapRect(const MapRect& rect) const;
  // The view shown for an annotation of this map (null for others).
  std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<Annotation>& annotation) const;
  // A view the map no longer shows, queued under its identifier (null when none).
  std::shared_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& identifier);

  // Selection: one annotation at a time.
  const std::vector<std::shared_ptr<Annotation>>& selectedAnnotations() const { return selected_; }
  void selectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated);
  void deselectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated);
  // The callout of the selected view, while one is shown.
  std::shared_ptr<pf::ui::View> calloutView() const { return callout_; }

  // Conversions; a null view means this map view.
  pf::gfx::Point convertCoordinateToPoint(Coordinate coordinate, const pf::ui::View* toView = nullptr) const;
  Coordinate convertPointToCoordinate(pf::gfx::Point point, const pf::ui::View* fromView = nullptr) const;
  pf::gfx::Point convertMapPointToPoint(MapPoint point, const pf::ui::View* toView = nullptr) const;
  MapPoint convertPointToMapPoint(pf::gfx::Point point, const pf::ui::View* fromView = nullptr) const;
  pf::gfx::Rect convertMapRectToRect(const MapRect& rect, const pf::ui::View* toView = nullptr) const;
  MapRect convertRectToMapRect(const pf::gfx::Rect& rect, const pf::ui::View* fromView = nullptr) const;
  pf::gfx::Rect convertRegionToRect(const Region& region, const pf::ui::View* toView = nullptr) const;
  Region convertRectToRegion(const pf::gfx::Rect& rect, const pf::ui::View* fromView = nullptr) const;

  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // The map's own recognisers.
  const std::shared_ptr<pf::ui::PanGestureRecognizer>& panRecognizer() const { return pan_; }
  const std::shared_ptr<PinchRecognizer>& pinchRecognizer() const { return pinch_; }
  const std::shared_ptr<pf::ui::TapGestureRecognizer>& tapRecognizer() const { return tap_; }
  const std::shared_ptr<pf::ui::LongPressGestureRecognizer>& longPressRecognizer() const { return longPress_; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool v) { scrollEnabled_ = v; }
  bool isZoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool v) { zoomEnabled_ = v; }

  void layoutSubviews() override;
  void drawRect(pf::gfx::BitmapContext& context, const pf::gfx::Rect& rect) override;

 private:
  struct Gestures;
  void installRecognizers();
  void applyRegion(const Region& fitted, bool animated, RegionChangeCause cause, bool report);
  void placeViews();
  void placeCallout();
  void showCallout(const std::shared_ptr<AnnotationView>& view);
  void handleTap(pf::ui::GestureRecognizer& g);
  void handlePan(pf::ui::GestureRecognizer& g);
  void handlePinch(pf::ui::GestureRecognizer& g);
  std::shared_ptr<AnnotationView> annotationViewAt(pf::gfx::Point point) const;
  MapRect fittedRect(const Region& region) const;

  Region requested_{{0, 0}, {kDefaultSpan, kDefaultSpan}};
  MapType mapType_ = MapType::Standard;
  RegionChangeCause cause_ = RegionChangeCause::Code;
  std::vector<std::shared_ptr<Annotation>> annotations_;
  std::vector<std::shared_ptr<AnnotationView>> views_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<AnnotationView>>> reuse_;
  std::vector<std::shared_ptr<Annotation>> selected_;
  std::shared_ptr<pf::ui::View> callout_;
  std::weak_ptr<MapViewDelegate> delegate_;
  std::shared_ptr<pf::ui::PanGestureRecognizer> pan_;
  std::shared_ptr<PinchRecognizer> pinch_;
  std::shared_ptr<pf::ui::TapGestureRecognizer> tap_;
  std::shared_ptr<pf::ui::LongPressGestureRecognizer> longPress_;
  std::shared_ptr<Gestures> gestures_;
  MapRect gestureStartRect_;
  bool scrollEnabled_ = true;
  bool zoomEnabled_ = true;
};

}  // namespace pf::map
