#pragma once
// Draws a view tree (a window or any view) through pf::gfx with the values
// on screen now (presentation values): backgrounds, corner radii and masks,
// borders, shadows, group opacity, transforms, clipping, pictures set as
// layer contents, each view's drawRect and transitions in flight. The view is
// drawn in its own bounds coordinates; a layout pass runs first.

#include <memory>
#include <string>

#include "pf/gfx/Geometry.h"

namespace pf::gfx {
class BitmapContext;
class Image;
}  // namespace pf::gfx

namespace pf::ui {

class Layer;
class View;

enum RenderError : int {
  kRenderOK = 0,
  kRenderErrorEmpty = 1,   // the view has no area (or is too large for a bitmap)
  kRenderErrorEncode = 2,  // the PNG could not be made
  kRenderErrorWrite = 3,   // the file could not be written
};

class Renderer {
 public:
  // A picture of the view's bounds; nullptr for an empty view.
  static std::shared_ptr<pf::gfx::Image> renderView(View& view, int* error = nullptr);
  // Draws the same picture into a context of the view's bounds size, cleared
  // first (a context kept from frame to frame); false, with nothing drawn,
  // when the sizes differ.
  static bool renderViewInto(View& view, pf::gfx::BitmapContext& context);
  // The size of renderView's picture of the view, in pixels.
  static pf::gfx::Size renderSize(View& view);
  // Writes the picture as a PNG file; returns a RenderError.
  static int writePNG(View& view, const std::string& path);
  // Draws a layer's content (not its own position, transform or opacity)
  // into a context set to its bounds coordinates.
  static void drawLayerContent(pf::gfx::BitmapContext& context, const Layer& layer);
  // Draws a sublayer the way its superlayer would: placed, transformed, with its opacity.
  static void drawLayer(pf::gfx::BitmapContext& context, const Layer& layer);
};

}  // namespace pf::ui
