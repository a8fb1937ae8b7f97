#pragma once
// A drawing context over an in-memory bitmap of premultiplied ARGB pixels.
// Coordinates are points (one point is one pixel) with the origin at the top
// left and y downwards. The state (transform, colours, line settings, clip,
// shadow, alpha) is saved and restored as a stack; the current path is not
// part of the state. Paths are consumed by fill, stroke and clip.
// A context is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pf/gfx/Color.h"
#include "pf/gfx/Geometry.h"

struct _cairo;
struct _cairo_surface;

namespace pf::gfx {

class Image;

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { Winding, EvenOdd };
enum class PathDrawingMode { Fill, EOFill, Stroke, FillStroke, EOFillStroke };

class BitmapContext {
 public:
  // A transparent bitmap of the given pixel size; nullptr when a side is not
  // positive or above the image limits of ImageCodec.h.
  static std::unique_ptr<BitmapContext> create(int width, int height);
  ~BitmapContext();
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {double(width_), double(height_)}; }

  void saveGState();
  void restoreGState();  // ignored with nothing saved

  // Transform (applies to what is drawn afterwards).
  void translate(double tx, double ty);
  void scale(double sx, double sy);
  void rotate(double radians);  // clockwise on screen for positive angles
  void concat(const AffineTransform& transform);
  AffineTransform transform() const;

  void setFillColor(Color color);
  void setStrokeColor(Color color);
  void setLineWidth(double width);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setAlpha(double alpha);  // multiplies everything drawn
  // A shadow under everything drawn from now on: offset in points (y down),
  // blur radius in points, colour. A clear colour turns the shadow off.
  void setShadow(Size offset, double blur, Color color);
  void clearShadow();

  // Path building.
  void beginPath();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void addQuadCurveTo(double cpx, double cpy, double x, double y);
  void addCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
  // An arc around (cx, cy) from angle start to angle end (radians, 0 along +x,
  // growing clockwise on screen). `clockwise` says which way it runs on screen.
  // A line joins the current point to the arc's start.
  void addArc(double cx, double cy, double radius, double startAngle, double endAngle, bool clockwise);
  // A line towards (x1, y1) rounded by an arc of the radius that is tangent to
  // the lines current point->(x1, y1) and (x1, y1)->(x2, y2).
  void addArcToPoint(double x1, double y1, double x2, double y2, double radius);
  void addRect(const Rect& rect);
  void addEllipseInRect(const Rect& rect);
  // A rounded rectangle; the radius is capped at half the shorter side.
  void addRoundedRect(const Rect& rect, double radius);
  void closePath();
  bool isPathEmpty() const;
  Point currentPoint() const;  // (0, 0) without a current point

  void fillPath(FillRule rule = FillRule::Winding);
  void strokePath();
  void drawPath(PathDrawingMode mode);
  // Intersects the clip with the current path.
  void clip(FillRule rule = FillRule::Winding);
  void clipToRect(const Rect& rect);
  Rect clipBoundingBox() const;
  // Whether the transform is a translation by whole pixels and the clip a set
  // of whole-pixel rectangles (everything drawn then covers whole pixels).
  bool onPixelGrid() const;

  void fillRect(const Rect& rect);
  void strokeRect(const Rect& rect);
  void fillEllipseInRect(const Rect& rect);
  // Makes the rectangle transparent (no shadow, no alpha).
  void clearRect(const Rect& rect);

  // A two-colour linear gradient from `start` (colour `from`) to `end`
  // (colour `to`) over the clip; beyond the ends the end colours continue
  // when the extend flags are set, otherwise nothing is drawn there.
  void drawLinearGradient(Point start, Point end, Color from, Color to,
                          bool extendBeforeStart = false, bool extendAfterEnd = false);

  // Draws the picture into the rectangle, turned by its orientation; a
  // stretchable picture keeps its caps and scales its middle.
  void drawImage(const Image& image, const Rect& rect);
  // Draws the picture at its own size with its top-left corner at the point.
  void drawImage(const Image& image, Point topLeft);

  // Draws the other bitmap as it is now at its own size with its top-left
  // corner at the point: the same pixels as drawImage(*other.snapshot(),
  // topLeft), without the copy.
  void drawBitmap(const BitmapContext& other, Point topLeft);

  // A picture of the bitmap as it is now.
  std::shared_ptr<Image> snapshot() const;
  // The pixels as they are now, without a copy: premultiplied ARGB in the
  // machine's byte order, rows bytesPerRow() apart. Valid until the next
  // drawing into this context.
  const std::uint32_t* pixelData() const;
  int bytesPerRow() const;
  // Whether the other bitmap has the same size and the same pixels.
  bool samePixels(const BitmapContext& other) const;

  // Makes every pixel transparent and the state a new context's (transform,
  // clip, path, colours, alpha, shadow, line settings): the context is then
  // as create() makes it, for drawing anew into the same bitmap.
  void reset();
  // The pixel at (x, y), not premultiplied; clear outside the bitmap.
  Color pixelColor(int x, int y) const;

  // For drawing code of this library (text): runs `op` on the native context
  // with the shadow and alpha of the state applied.
  void render(const std::function<void(_cairo*)>& op);
  _cairo* native() const { return cr_; }

 private:
  BitmapContext(int width, int height);
  struct State;
  State& state();
  const State& state() const;
  void setSource(Color color);

  int width_;
  int height_;
  _cairo_surface* surface_ = nullptr;
  _cairo* cr_ = nullptr;
  std::unique_ptr<std::vector<State>> states_;
  void* mapping_ = nullptr;  // a large bitmap's own memory (PixelMemory.h)
  std::size_t mappingSize_ = 0;
};

}  // namespace pf::gfx
