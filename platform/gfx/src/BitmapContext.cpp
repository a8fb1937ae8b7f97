/*
 * Draws paths, gradients and pictures into a cairo ARGB32 image surface. Separate fill and stroke
 * colours, the overall alpha and the shadow are kept beside cairo, in a stack pushed and popped in
 * step with cairo's own saved states. Filling, stroking, gradients and pictures go through
 * render(), which paints directly when there is neither alpha nor shadow and otherwise by way of a
 * group. Operations that need a path of their own run in withOwnPath, so that a path the caller is
 * still building survives them. Code that reads or writes the pixels directly flushes the surface
 * first.
 */
#include "pf/gfx/BitmapContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pf/gfx/Image.h"
#include "ImageDrawing.h"
#include "PixelFormat.h"
#include "PixelMemory.h"
#include "ShadowBlur.h"

namespace pf::gfx {

// The shadow starts switched off because its colour has no alpha, which is what render() tests.
struct BitmapContext::State {
  Color fill = Color::black();
  Color stroke = Color::black();
  double alpha = 1;
  Size shadowOffset;
  double shadowBlur = 0;
  Color shadowColor = Color::clear();
};

namespace {

// Runs `fn` with an empty path and puts the caller's path back afterwards.
template <class F>
void withOwnPath(cairo_t* cr, F&& fn) {
  // cairo_save does not cover the path, so it is copied by hand. The copy is in user coordinates:
  // fn must leave the transform as it found it, or the path comes back in another place.
  cairo_path_t* saved = cairo_copy_path(cr);
  cairo_new_path(cr);
  fn();
  cairo_new_path(cr);
  if (saved->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, saved);
  cairo_path_destroy(saved);
}

cairo_matrix_t toCairo(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

}  // namespace

std::unique_ptr<BitmapContext> BitmapContext::create(int width, int height) {
  if (!pixel::sizeAllowed(width, height)) return nullptr;
  std::unique_ptr<BitmapContext> ctx(new BitmapContext(width, height));
  // cairo reports failure through a status on its objects, not by null, and a constructor cannot
  // return one, so both are checked here.
  if (cairo_surface_status(ctx->surface_) != CAIRO_STATUS_SUCCESS || cairo_status(ctx->cr_) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  return ctx;
}

BitmapContext::BitmapContext(int width, int height)
    : width_(width), height_(height), states_(std::make_unique<std::vector<State>>(1)) {
  // A screen-sized bitmap lives in memory of its own on huge pages where the
  // system has them (PixelMemory.h); rows are back to back either way.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  void* data = bytes >= pixel::kHugePage ? pixel::mapLarge(bytes, &mapping_, &mappingSize_) : nullptr;
  // The mapping has rows of exactly width * 4 bytes and is usable only where cairo asks for that
  // same stride.
  if (data && cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) == width * 4) {
    surface_ = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, width,
                                                   height, width * 4);
  } else {
    pixel::unmapLarge(mapping_, mappingSize_);
    // Forgotten here because the destructor passes mapping_ to unmapLarge again.
    mapping_ = nullptr;
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  cr_ = cairo_create(surface_);
  // cairo's own default line width is 2.
  cairo_set_line_width(cr_, 1);
  cairo_set_miter_limit(cr_, 10);
}

void BitmapContext::reset() {
  // A new cairo context drops the path, clip, transform and all saved states at once, while the
  // surface and its memory are kept.
  cairo_destroy(cr_);
  // cairo requires a flush before its pixels are written directly and mark_dirty afterwards. All
  // bytes zero is transparent black.
  cairo_surface_flush(surface_);
  if (unsigned char* data = cairo_image_surface_get_data(surface_))
    std::memset(data, 0, static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) * height_);
  cairo_surface_mark_dirty(surface_);
  cr_ = cairo_create(surface_);
  cairo_set_line_width(cr_, 1);
  cairo_set_miter_limit(cr_, 10);
  // One state left, to match a cairo context on which nothing has been saved.
  states_->assign(1, State{});
}

BitmapContext::~BitmapContext() {
  // The order matters: the surface may be drawing into the mapped memory, which must outlast it.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
  pixel::unmapLarge(mapping_, mappingSize_);
}

// The stack is never empty, since restoreGState() keeps the last state, so back() is valid.
BitmapContext::State& BitmapContext::state() { return states_->back(); }
const BitmapContext::State& BitmapContext::state() const { return states_->back(); }

void BitmapContext::saveGState() {
  cairo_save(cr_);
  states_->push_back(state());
}

void BitmapContext::restoreGState() {
  // A restore without a save is ignored. Passed on, it would put the cairo context into an error
  // state, after which it draws nothing more.
  if (states_->size() <= 1) return;
  states_->pop_back();
  cairo_restore(cr_);
}

void BitmapContext::translate(double tx, double ty) { cairo_translate(cr_, tx, ty); }
void BitmapContext::scale(double sx, double sy) {
  // A factor of 0 would make the transform singular, which cairo answers with a lasting error.
  if (sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}
void BitmapContext::rotate(double radians) { cairo_rotate(cr_, radians); }
void BitmapContext::concat(const AffineTransform& t) {
  if (t.a * t.d - t.b * t.c == 0) return;  // cairo cannot keep a singular transform
  cairo_matrix_t m = toCairo(t);
  cairo_transform(cr_, &m);
}
AffineTransform BitmapContext::transform() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

void BitmapContext::setFillColor(Color c) { state().fill = c; }
void BitmapContext::setStrokeColor(Color c) { state().stroke = c; }
// Negative widths become 0, and so does NaN, because std::max keeps its first argument when the
// comparison fails.
void BitmapContext::setLineWidth(double w) { cairo_set_line_width(cr_, std::max(0.0, w)); }
void BitmapContext::setLineCap(LineCap cap) {
  cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                          : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_BUTT);
}
void BitmapContext::setLineJoin(LineJoin join) {
  cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                           : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                     : CAIRO_LINE_JOIN_MITER);
}
// std::clamp would let NaN through, so it is taken as opaque first.
void BitmapContext::setAlpha(double a) { state().alpha = std::clamp(std::isnan(a) ? 1.0 : a, 0.0, 1.0); }
void BitmapContext::setShadow(Size offset, double blur, Color color) {
  state().shadowOffset = offset;
  state().shadowBlur = std::max(0.0, blur);
  state().shadowColor = color;
}
// A colour without alpha is enough to switch the shadow off; offset and blur stay but are not
// used.
void BitmapContext::clearShadow() { state().shadowColor = Color::clear(); }

void BitmapContext::setSource(Color c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

// Paints what op draws with the state's alpha and shadow. op must not push or pop states, because
// s refers to the top of the stack while it runs.
void BitmapContext::render(const std::function<void(cairo_t*)>& op) {
  const State& s = state();
  bool shadow = s.shadowColor.a > 0;
  if (!shadow && s.alpha >= 1) {
    op(cr_);
    return;
  }
  // The drawing is collected opaque and faded once as a whole. With FillStroke at alpha 0.5 the
  // fill therefore does not show through the inner half of the stroke.
  cairo_push_group(cr_);
  op(cr_);
  cairo_pattern_t* group = cairo_pop_group(cr_);
  if (shadow) {
    // The group's pattern is placed relative to the current transform, so the mask needs the same
    // one for the shape to land on the same pixels.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cairo_t* m = cairo_create(mask);
    cairo_set_matrix(m, &ctm);
    cairo_set_source(m, group);
    cairo_paint(m);
    cairo_destroy(m);
    // blurAlpha works on the memory directly, hence the flush before it and mark_dirty after it.
    cairo_surface_flush(mask);
    blurAlpha(cairo_image_surface_get_data(mask), width_, height_, cairo_image_surface_get_stride(mask),
              s.shadowBlur);
    cairo_surface_mark_dirty(mask);
    cairo_save(cr_);
    // Without the transform the shadow's offset counts bitmap pixels, as the blur does: scaling or
    // rotating the context does not scale or turn them.
    cairo_identity_matrix(cr_);
    Color sc = s.shadowColor;
    // The shadow fades with the drawing: a shadow alpha of 0.5 under a state alpha of 0.5 gives
    // 0.25.
    cairo_set_source_rgba(cr_, sc.r, sc.g, sc.b, sc.a * s.alpha);
    cairo_mask_surface(cr_, mask, s.shadowOffset.width, s.shadowOffset.height);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);
  }
  // Painted after the shadow, so that the drawing lies on top of it.
  cairo_save(cr_);
  cairo_set_source(cr_, group);
  cairo_paint_with_alpha(cr_, s.alpha);
  cairo_restore(cr_);
  cairo_pattern_destroy(group);
}

void BitmapContext::beginPath() { cairo_new_path(cr_); }
void BitmapContext::moveTo(double x, double y) { cairo_move_to(cr_, x, y); }
void BitmapContext::lineTo(double x, double y) {
  if (cairo_has_current_point(cr_))
    cairo_line_to(cr_, x, y);
  else
    cairo_move_to(cr_, x, y);
}

// Without a current point the curve starts at its control point. The cubic's control points lie
// two thirds of the way from each end to the given one: from 0 to 9 by way of 6 they are 4 and 7.
void BitmapContext::addQuadCurveTo(double cpx, double cpy, double x, double y) {
  double x0 = 0, y0 = 0;
  if (cairo_has_current_point(cr_))
    cairo_get_current_point(cr_, &x0, &y0);
  else
    cairo_move_to(cr_, cpx, cpy), x0 = cpx, y0 = cpy;
  // The cubic that traces the same curve.
  cairo_curve_to(cr_, x0 + 2.0 / 3 * (cpx - x0), y0 + 2.0 / 3 * (cpy - y0), x + 2.0 / 3 * (cpx - x),
                 y + 2.0 / 3 * (cpy - y), x, y);
}

void BitmapContext::addCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, c1x, c1y);
  cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}

// From 0 to pi / 2, clockwise draws the quarter from the right to the bottom; the other direction
// takes the remaining three quarters over the top. An existing current point is joined to the
// arc's start by a line.
void BitmapContext::addArc(double cx, double cy, double r, double a0, double a1, bool clockwise) {
  if (r < 0) r = -r;
  // With y pointing down, growing angles run clockwise on screen.
  if (clockwise)
    cairo_arc(cr_, cx, cy, r, a0, a1);
  else
    cairo_arc_negative(cr_, cx, cy, r, a0, a1);
}

// Rounds the corner at (x1, y1) with a circle touching both lines. From (0, 0) by way of (10, 0)
// towards (10, 10) with r = 5, the angle is 90 degrees and dist 5: the tangent points are (5, 0)
// and (10, 5), the centre (5, 5), and the arc runs from -90 to 0 degrees.
void BitmapContext::addArcToPoint(double x1, double y1, double x2, double y2, double r) {
  if (!cairo_has_current_point(cr_)) {
    cairo_move_to(cr_, x1, y1);
    return;
  }
  double x0, y0;
  cairo_get_current_point(cr_, &x0, &y0);
  double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
  double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  // Its sign tells which way the corner turns, and so the direction of the arc below; near 0 the
  // three points lie on one line.
  double cross = ux * vy - uy * vx;
  // No circle fits into such a corner, and the divisions below would fail, so the path just goes
  // to the corner.
  if (r <= 0 || lu == 0 || lv == 0 || std::fabs(cross) < 1e-12) {
    cairo_line_to(cr_, x1, y1);
    return;
  }
  ux /= lu, uy /= lu, vx /= lv, vy /= lv;
  // Rounding can push the product slightly past 1, where acos gives NaN.
  double cosT = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
  double theta = std::acos(cosT);             // angle between the two lines at (x1, y1)
  double dist = r / std::tan(theta / 2);       // from the corner to the tangent points
  double t0x = x1 + ux * dist, t0y = y1 + uy * dist;
  double t1x = x1 + vx * dist, t1y = y1 + vy * dist;
  // The centre lies on the line halving the angle, r / sin(theta / 2) from the corner.
  double bx = ux + vx, by = uy + vy, lb = std::hypot(bx, by);
  double cd = r / std::sin(theta / 2);
  double cx = x1 + bx / lb * cd, cy = y1 + by / lb * cd;
  double a0 = std::atan2(t0y - cy, t0x - cx), a1 = std::atan2(t1y - cy, t1x - cx);
  cairo_line_to(cr_, t0x, t0y);
  // The short way round from the first tangent point to the second.
  if (cross < 0)
    cairo_arc(cr_, cx, cy, r, a0, a1);
  else
    cairo_arc_negative(cr_, cx, cy, r, a0, a1);
}

void BitmapContext::addRect(const Rect& rect) {
  Rect r = rect.standardized();
  // Unlike the ellipse and the rounded rectangle, only a null rectangle is dropped here, not every
  // empty one.
  if (r.isNull()) return;
  cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
}

void BitmapContext::addEllipseInRect(const Rect& rect) {
  Rect r = rect.standardized();
  // An empty rectangle would scale by 0 below, which is an error for cairo.
  if (r.isEmpty()) return;
  // Points are transformed as they are added, so the ellipse stays in the path after the restore,
  // and a later stroke has the same width all round instead of being stretched.
  cairo_save(cr_);
  cairo_translate(cr_, r.midX(), r.midY());
  cairo_scale(cr_, r.width() / 2, r.height() / 2);
  // Keeps cairo from drawing a line from the current point to the arc's start.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr_);
  cairo_restore(cr_);
}

void BitmapContext::addRoundedRect(const Rect& rect, double radius) {
  Rect r = rect.standardized();
  if (r.isEmpty()) return;
  // At most half the shorter side, so that the corners cannot overlap: radius 50 on a 100 x 20
  // rectangle becomes 10.
  double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
  cairo_new_sub_path(cr_);
  // The corners go clockwise from the top right; cairo joins each arc to the last with a line, and
  // closing the path adds the top edge.
  cairo_arc(cr_, x1 - rad, y0 + rad, rad, -M_PI / 2, 0);
  cairo_arc(cr_, x1 - rad, y1 - rad, rad, 0, M_PI / 2);
  cairo_arc(cr_, x0 + rad, y1 - rad, rad, M_PI / 2, M_PI);
  cairo_arc(cr_, x0 + rad, y0 + rad, rad, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
}

void BitmapContext::closePath() {
  if (cairo_has_current_point(cr_)) cairo_close_path(cr_);
}

bool BitmapContext::isPathEmpty() const {
  cairo_path_t* p = cairo_copy_path(cr_);
  bool empty = p->num_data == 0;
  cairo_path_destroy(p);
  return empty;
}

Point BitmapContext::currentPoint() const {
  if (!cairo_has_current_point(cr_)) return {};
  double x, y;
  cairo_get_current_point(cr_, &x, &y);
  return {x, y};
}

void BitmapContext::fillPath(FillRule rule) { drawPath(rule == FillRule::EvenOdd ? PathDrawingMode::EOFill : PathDrawingMode::Fill); }
void BitmapContext::strokePath() { drawPath(PathDrawingMode::Stroke); }

void BitmapContext::drawPath(PathDrawingMode mode) {
  bool fill = mode != PathDrawingMode::Stroke;
  bool stroke = mode == PathDrawingMode::Stroke || mode == PathDrawingMode::FillStroke ||
                mode == PathDrawingMode::EOFillStroke;
  bool evenOdd = mode == PathDrawingMode::EOFill || mode == PathDrawingMode::EOFillStroke;
  Color f = state().fill, s = state().stroke;
  render([&](cairo_t* cr) {
    if (fill) {
      cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_set_source_rgba(cr, f.r, f.g, f.b, f.a);
      // The path is preserved for the stroke that may follow and is painted over the fill; it is
      // dropped only after render().
      cairo_fill_preserve(cr);
    }
    if (stroke) {
      cairo_set_source_rgba(cr, s.r, s.g, s.b, s.a);
      cairo_stroke_preserve(cr);
    }
  });
  cairo_new_path(cr_);
}

// Narrows the current clip and uses up the path. A clip can only shrink, so restoreGState() is the
// way back to a wider one.
void BitmapContext::clip(FillRule rule) {
  cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void BitmapContext::clipToRect(const Rect& rect) {
  withOwnPath(cr_, [&] {
    // A null rectangle leaves a path without area, and clipping to that shuts out all drawing
    // until the state is restored.
    addRect(rect.isNull() ? Rect() : rect);
    cairo_clip(cr_);
  });
}

Rect BitmapContext::clipBoundingBox() const {
  double x0, y0, x1, y1;
  // In user coordinates, so the answer depends on the current transform as well as on the clip.
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

void BitmapContext::fillRect(const Rect& rect) {
  // fillPath() clears the path when it is done, so without the wrapper the caller's path would be
  // lost.
  withOwnPath(cr_, [&] {
    addRect(rect);
    fillPath();
  });
}

void BitmapContext::strokeRect(const Rect& rect) {
  withOwnPath(cr_, [&] {
    addRect(rect);
    strokePath();
  });
}

void BitmapContext::fillEllipseInRect(const Rect& rect) {
  withOwnPath(cr_, [&] {
    addEllipseInRect(rect);
    fillPath();
  });
}

void BitmapContext::clearRect(const Rect& rect) {
  withOwnPath(cr_, [&] {
    cairo_save(cr_);
    addRect(rect);
    // Sets the covered pixels to transparent whatever the colour, alpha or shadow, which is why
    // render() is not used. The restore brings the normal operator back.
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
  });
}

void BitmapContext::drawLinearGradient(Point start, Point end, Color from, Color to, bool extendBefore,
                                       bool extendAfter) {
  double dx = end.x - start.x, dy = end.y - start.y;
  // Without a direction there is no gradient to draw, and the length divided by below would be 0.
  if (dx == 0 && dy == 0) return;
  cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  cairo_pattern_add_color_stop_rgba(p, 0, from.r, from.g, from.b, from.a);
  cairo_pattern_add_color_stop_rgba(p, 1, to.r, to.g, to.b, to.a);
  // cairo can extend a gradient only at both ends or at neither; one end alone is done by the clip
  // below.
  cairo_pattern_set_extend(p, extendBefore || extendAfter ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
  withOwnPath(cr_, [&] {
    cairo_save(cr_);
    if (extendBefore != extendAfter) {
      // Keep only the side that extends: the half-plane beyond the line
      // through the end that does not extend.
      double len = std::hypot(dx, dy), ux = dx / len, uy = dy / len;
      double big = 1e6;
      // A rectangle of 1e6 units stands in for the half-plane. Extending only after the end, from
      // (0, 0) to (0, 10), its corners are (-1e6, 0), (1e6, 0), (1e6, 1e6) and (-1e6, 1e6), so
      // everything above y = 0 is cut off.
      Point o = extendAfter ? start : end;
      double sx = extendAfter ? ux : -ux, sy = extendAfter ? uy : -uy;
      cairo_move_to(cr_, o.x - sy * big, o.y + sx * big);
      cairo_line_to(cr_, o.x + sy * big, o.y - sx * big);
      cairo_line_to(cr_, o.x + sy * big + sx * big, o.y - sx * big + sy * big);
      cairo_line_to(cr_, o.x - sy * big + sx * big, o.y + sx * big + sy * big);
      cairo_close_path(cr_);
      cairo_clip(cr_);
    }
    render([&](cairo_t* cr) {
      cairo_set_source(cr, p);
      cairo_paint(cr);
    });
    cairo_restore(cr_);
  });
  cairo_pattern_destroy(p);
}

void BitmapContext::drawImage(const Image& image, const Rect& rect) {
  Rect r = rect.standardized();
  if (r.isEmpty() || r.isInfinite()) return;
  withOwnPath(cr_, [&] { render([&](cairo_t* cr) { paintImage(cr, image, r); }); });
}

// True when the transform only shifts by whole pixels and the clip consists of whole pixels, so
// that no pixel is covered in part.
bool BitmapContext::onPixelGrid() const {
  cairo_matrix_t m;
  cairo_get_matrix(cr_, &m);
  const auto whole = [](double v) { return v == std::floor(v); };
  if (m.xx != 1 || m.yx != 0 || m.xy != 0 || m.yy != 1 || !whole(m.x0) || !whole(m.y0)) return false;
  // A clip that is not made of rectangles comes back with an error status and counts as not
  // aligned. The rectangles are in user coordinates, which differ from pixels only by the whole
  // shift checked above.
  cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
  bool aligned = list->status == CAIRO_STATUS_SUCCESS;
  for (int i = 0; aligned && i < list->num_rectangles; ++i) {
    const cairo_rectangle_t& r = list->rectangles[i];
    aligned = whole(r.x) && whole(r.y) && whole(r.width) && whole(r.height);
  }
  cairo_rectangle_list_destroy(list);
  return aligned;
}

void BitmapContext::drawBitmap(const BitmapContext& other, Point topLeft) {
  // Drawing still pending on the other bitmap must reach its surface before that is used as a
  // source.
  cairo_surface_flush(other.surface_);
  const Rect r(topLeft, Size(other.width_, other.height_));
  const State& s = state();
  // Whole pixels onto whole pixels under a clip of whole pixels: the alpha
  // goes straight into the paint, without the intermediate group of
  // render() (the clip covers a pixel wholly or not at all, so the pixels
  // are the same).
  if (s.alpha < 1 && s.shadowColor.a <= 0 && topLeft.x == std::floor(topLeft.x) &&
      topLeft.y == std::floor(topLeft.y) && onPixelGrid()) {
    withOwnPath(cr_, [&] { paintSurface(cr_, other.surface_, other.width_, other.height_, r, s.alpha); });
    return;
  }
  withOwnPath(cr_, [&] { render([&](cairo_t* cr) { paintSurface(cr, other.surface_, other.width_, other.height_, r); }); });
}

void BitmapContext::drawImage(const Image& image, Point topLeft) {
  drawImage(image, Rect(topLeft, image.size()));
}

// The pointer goes into the surface's own memory and is good only as long as the context. Rows are
// bytesPerRow() apart.
const std::uint32_t* BitmapContext::pixelData() const {
  cairo_surface_flush(surface_);
  return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_));
}

int BitmapContext::bytesPerRow() const { return cairo_image_surface_get_stride(surface_); }

bool BitmapContext::samePixels(const BitmapContext& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  const auto* a = reinterpret_cast<const unsigned char*>(pixelData());
  const auto* b = reinterpret_cast<const unsigned char*>(other.pixelData());
  // Without memory on one side only, the two differ; without any on both, they count as equal.
  if (!a || !b) return a == b;
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
  const std::size_t strideA = static_cast<std::size_t>(bytesPerRow()), strideB = static_cast<std::size_t>(other.bytesPerRow());
  // Whole blocks are compared only when rows have no padding, whose bytes are not part of the
  // picture.
  if (strideA == rowBytes && strideB == rowBytes) return std::memcmp(a, b, rowBytes * height_) == 0;
  for (int y = 0; y < height_; ++y)
    if (std::memcmp(a + y * strideA, b + y * strideB, rowBytes) != 0) return false;
  return true;
}

// The picture gets a copy of the pixels, so later drawing here does not change it.
std::shared_ptr<Image> BitmapContext::snapshot() const {
  cairo_surface_flush(surface_);
  const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_));
  const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface_)) / 4;
  if (stride == static_cast<std::size_t>(width_)) {  // rows back to back: one copy, nothing cleared first
    Image::Pixels px;
    pixel::reserveLarge(px, stride * height_);
    px.assign(data, data + stride * height_);
    return Image::create(width_, height_, std::move(px), true);
  }
  // Rows with padding are copied one by one into a buffer without it.
  Image::Pixels px(static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    std::memcpy(&px[static_cast<std::size_t>(y) * width_], data + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width_) * 4);
  return Image::create(width_, height_, std::move(px), true);
}

Color BitmapContext::pixelColor(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::clear();
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  std::uint32_t p;
  // Rows are a stride apart and pixels 4 bytes: with a stride of 400, the pixel (3, 2) is at byte
  // 812. The value is premultiplied, so half-transparent white reads 0x80808080.
  std::memcpy(&p, data + static_cast<std::size_t>(y) * cairo_image_surface_get_stride(surface_) + x * 4, 4);
  return Color::fromPremultipliedARGB(p);
}

}  // namespace pf::gfx
