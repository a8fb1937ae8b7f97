#pragma once
// Painting a picture into a rectangle of a Cairo context (orientation and
// end caps applied). The caller owns the path and the state.

#include "pf/gfx/Geometry.h"

typedef struct _cairo cairo_t;

namespace pf::gfx {

class Image;

void paintImage(cairo_t* cr, const Image& image, const Rect& rect);

}  // namespace pf::gfx
