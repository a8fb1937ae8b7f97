#pragma once
// Painting a picture into a rectangle of a Cairo context (orientation and
// end caps applied). The caller owns the path and the state.

#include "pf/gfx/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace pf::gfx {

class Image;

void paintImage(cairo_t* cr, const Image& image, const Rect& rect);
// As paintImage for a picture of the surface's pixels (upright, not
// stretchable, one pixel a point), with the alpha.
void paintSurface(cairo_t* cr, cairo_surface_t* surface, int width, int height, const Rect& rect, double alpha = 1);

}  // namespace pf::gfx
