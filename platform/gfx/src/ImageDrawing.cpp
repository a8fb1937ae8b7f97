/*
 * Paints pictures and surfaces with cairo, scaled into a rectangle. paintImage wraps the stored
 * pixels in a surface and paints them either whole or, for a stretchable picture, as a three by
 * three grid of slices. paintSlice does the drawing for both, and for paintSurface: it joins the
 * orientation with the slice's move and scale into one matrix, so no turned copy of the pixels is
 * made.
 */
#include "ImageDrawing.h"

#include <cairo.h>

#include <algorithm>

#include "pf/gfx/Image.h"

namespace pf::gfx {

namespace {

// From stored pixel coordinates to displayed ones (the picture's size()).
AffineTransform pixelToDisplay(const Image& image) {
  // The offsets bring the turned picture back to start at 0,0. Under Right a stored point x, y
  // lands at H - y, x: with 400x300 pixels the stored corner 0,0 goes to 300,0, the top right of
  // the displayed picture.
  const double W = image.pixelWidth(), H = image.pixelHeight();
  switch (image.orientation()) {
    case ImageOrientation::Up: return {1, 0, 0, 1, 0, 0};
    case ImageOrientation::UpMirrored: return {-1, 0, 0, 1, W, 0};
    case ImageOrientation::Down: return {-1, 0, 0, -1, W, H};
    case ImageOrientation::DownMirrored: return {1, 0, 0, -1, 0, H};
    case ImageOrientation::LeftMirrored: return {0, 1, 1, 0, 0, 0};
    case ImageOrientation::Right: return {0, 1, -1, 0, H, 0};
    case ImageOrientation::RightMirrored: return {0, -1, -1, 0, H, W};
    case ImageOrientation::Left: return {0, -1, 1, 0, 0, W};
  }
  return {};
}

// Paints the part `src` of the displayed picture into `dst`.
void paintSlice(cairo_t* cr, cairo_surface_t* surface, const AffineTransform& toDisplay, const Rect& src,
                const Rect& dst, cairo_filter_t filter, double alpha = 1) {
  // Slices of zero size are normal, as where a cap is 0, and must leave before the divisions by
  // the source size below.
  if (src.isEmpty() || dst.isEmpty()) return;
  // The steps apply in the order written. With a source from 10, 20 wide, and a target from 100,
  // 40 wide, x = 15 goes to 5, then 10, then 110.
  AffineTransform displayToUser = AffineTransform::translation(-src.minX(), -src.minY())
                                      .concat(AffineTransform::scale(dst.width() / src.width(), dst.height() / src.height()))
                                      .concat(AffineTransform::translation(dst.minX(), dst.minY()));
  // A cairo pattern matrix leads from user space to the pattern's pixels, hence the inverse.
  AffineTransform userToPixel = toDisplay.concat(displayToUser).inverted();
  cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  cairo_matrix_init(&m, userToPixel.a, userToPixel.b, userToPixel.c, userToPixel.d, userToPixel.tx, userToPixel.ty);
  cairo_pattern_set_matrix(p, &m);
  // Filtering at the picture's border repeats the edge pixels instead of mixing in transparency
  // from outside.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, filter);
  cairo_save(cr);
  // cairo_save does not cover the path, so one left by the caller would otherwise join the clip.
  // The caller's current path is lost.
  cairo_new_path(cr);
  cairo_rectangle(cr, dst.minX(), dst.minY(), dst.width(), dst.height());
  cairo_clip(cr);
  cairo_set_source(cr, p);
  if (alpha < 1)
    cairo_paint_with_alpha(cr, alpha);
  else
    cairo_paint(cr);
  cairo_restore(cr);
  // The context took its own reference in cairo_set_source; this gives up the one from creation.
  cairo_pattern_destroy(p);
}

}  // namespace

void paintSurface(cairo_t* cr, cairo_surface_t* surface, int width, int height, const Rect& rect, double alpha) {
  paintSlice(cr, surface, AffineTransform{1, 0, 0, 1, 0, 0}, Rect(0, 0, width, height), rect, CAIRO_FILTER_GOOD, alpha);
}

void paintImage(cairo_t* cr, const Image& image, const Rect& rect) {
  const auto& px = image.pixels();
  // The surface borrows the picture's pixels without copying, so the picture must outlive it. The
  // const_cast is acceptable because the surface is only read from as a source.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(px.data())), CAIRO_FORMAT_ARGB32,
      image.pixelWidth(), image.pixelHeight(), image.pixelWidth() * 4);
  AffineTransform toDisplay = pixelToDisplay(image);
  Size s = image.size();
  if (!image.isStretchable()) {
    paintSlice(cr, surface, toDisplay, Rect(0, 0, s.width, s.height), rect, CAIRO_FILTER_GOOD);
  } else {
    const EdgeInsets& c = image.capInsets();
    // Caps keep their size; when the rectangle is too small for them they
    // shrink in proportion.
    double kx = c.left + c.right > rect.width() ? rect.width() / (c.left + c.right) : 1;
    double ky = c.top + c.bottom > rect.height() ? rect.height() / (c.top + c.bottom) : 1;
    double sx[4] = {0, c.left, s.width - c.right, s.width};
    double sy[4] = {0, c.top, s.height - c.bottom, s.height};
    // Caps of 30 and 10 in a rectangle 20 wide give kx = 0.5, so they are drawn 15 and 5 wide; the
    // middle column is then empty and paintSlice skips it.
    double dx[4] = {rect.minX(), rect.minX() + c.left * kx, rect.maxX() - c.right * kx, rect.maxX()};
    double dy[4] = {rect.minY(), rect.minY() + c.top * ky, rect.maxY() - c.bottom * ky, rect.maxY()};
    // Corners scale only by kx and ky, while the middle row and column take up the remaining
    // length. The nearest filter takes single pixels, so a stretched slice does not blend in
    // colours from the slice beside it.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        paintSlice(cr, surface, toDisplay, Rect(sx[j], sy[i], sx[j + 1] - sx[j], sy[i + 1] - sy[i]),
                   Rect(dx[j], dy[i], dx[j + 1] - dx[j], dy[i + 1] - dy[i]), CAIRO_FILTER_NEAREST);
  }
  cairo_surface_destroy(surface);
}

}  // namespace pf::gfx
