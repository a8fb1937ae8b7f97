// Draws layer trees (and so view trees) through the bitmap contexts of pf::gfx.
#include "pf/ui/Renderer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <typeinfo>

#include "LayerInternal.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/ui/Layer.h"
#include "pf/ui/LayerAnimation.h"
#include "pf/ui/View.h"

namespace pf::ui {

using pf::gfx::BitmapContext;
using pf::gfx::Point;
using pf::gfx::Rect;

namespace {

void drawContent(BitmapContext& ctx, const Layer& layer, const LayerProperties& p, bool allowTransition);

// Bitmaps for group alpha, kept for the next group of the same size: a
// fading layer is drawn each frame, and a new window-sized bitmap costs far
// more than clearing a kept one. Nested groups take one each; one is kept.
class OffscreenPool {
 public:
  std::unique_ptr<BitmapContext> take(int width, int height) {
    if (spare_ && spare_->width() == width && spare_->height() == height) {
      auto ctx = std::move(spare_);
      ctx->reset();
      return ctx;
    }
    return BitmapContext::create(width, height);
  }
  void give(std::unique_ptr<BitmapContext> ctx) { spare_ = std::move(ctx); }

 private:
  std::unique_ptr<BitmapContext> spare_;
};

OffscreenPool& offscreenPool() {
  thread_local OffscreenPool pool;
  return pool;
}

// Draws `fn` into a clear bitmap with the same transform, then composites it
// with the alpha. The bitmap covers `extent` (pixels of the context that
// hold all the group draws, whole pixels), else the whole context.
template <class F>
void withGroupAlpha(BitmapContext& ctx, double alpha, const std::optional<Rect>& extent, F&& fn) {
  Rect area(0, 0, ctx.width(), ctx.height());
  if (extent) {
    area = extent->intersection(area);
    if (area.isNull() || area.isEmpty()) return;  // nothing of it is drawn
  }
  auto off = offscreenPool().take(static_cast<int>(area.size.width), static_cast<int>(area.size.height));
  if (!off) return;
  off->translate(-area.origin.x, -area.origin.y);
  off->concat(ctx.transform());
  fn(*off);
  ctx.saveGState();
  ctx.concat(ctx.transform().inverted());
  ctx.setAlpha(alpha);
  ctx.drawBitmap(*off, area.origin);
  ctx.restoreGState();
  offscreenPool().give(std::move(off));
}

bool wholeNumber(double v) { return v == std::floor(v); }

// Whether the transform only moves by whole pixels.
bool wholePixelShift(const pf::gfx::AffineTransform& t) {
  return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && wholeNumber(t.tx) && wholeNumber(t.ty);
}

// Whether the view draws nothing of its own (a plain view, whose drawRect is empty).
bool drawsNothingItself(const Layer& layer) {
  auto view = layer.view();
  if (!view) return true;
  const View& shown = *view;
  return typeid(shown) == typeid(View);
}

// The pixels of the context that the layer's content (with its sublayers)
// can touch, in whole pixels; nothing when that is not known (a view that
// draws itself may draw anywhere, a shadow or a transition reaches past the
// bounds).
std::optional<Rect> drawnExtent(const Layer& layer, const LayerProperties& p, const pf::gfx::AffineTransform& toDevice) {
  if (p.shadowOpacity > 0 || layer.activeTransition()) return std::nullopt;
  const Rect own = toDevice.apply(p.bounds);
  if (p.masksToBounds) return own;
  if (!drawsNothingItself(layer)) return std::nullopt;
  Rect all = own;
  for (const auto& s : layer.sublayers()) {
    const LayerProperties q = s->presentation();
    if (q.hidden || q.opacity <= 0) continue;
    auto t = pf::gfx::AffineTransform::translation(-q.anchorPoint.x * q.bounds.size.width - q.bounds.origin.x,
                                                   -q.anchorPoint.y * q.bounds.size.height - q.bounds.origin.y);
    if (!q.transform.isIdentity()) t = t.concat(q.transform);
    t = t.concat(pf::gfx::AffineTransform::translation(q.position.x, q.position.y)).concat(toDevice);
    auto sub = drawnExtent(*s, q, t);
    if (!sub) return std::nullopt;
    all = all.unionWith(*sub);
  }
  return all;
}

std::optional<Rect> groupExtent(const BitmapContext& ctx, const Layer& layer, const LayerProperties& p) {
  auto e = drawnExtent(layer, p, ctx.transform());
  if (!e) return std::nullopt;
  // Whole pixels around it, one more on each side for antialiasing.
  const double x0 = std::floor(e->minX()) - 1, y0 = std::floor(e->minY()) - 1;
  const double x1 = std::ceil(e->maxX()) + 1, y1 = std::ceil(e->maxY()) + 1;
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The colour a group of one pixel of `colour` leaves once composited with
// the alpha: the same arithmetic as the group's, so a fill with it gives
// the group's pixels.
pf::gfx::Color groupedColour(pf::gfx::Color colour, double alpha) {
  auto paint = BitmapContext::create(1, 1);
  auto group = BitmapContext::create(1, 1);
  if (!paint || !group) return pf::gfx::Color::clear();
  paint->setFillColor(colour);
  paint->fillRect(Rect(0, 0, 1, 1));
  group->setAlpha(alpha);
  group->drawBitmap(*paint, Point{0, 0});
  return pf::gfx::Color::fromPremultipliedARGB(group->pixelData()[0]);
}

// A layer with an opacity that draws nothing but its background, a
// rectangle on whole pixels, is filled with the colour its group would
// leave: the same pixels without a bitmap for the group.
bool drawPlainRectWithAlpha(BitmapContext& ctx, const Layer& layer, const LayerProperties& p) {
  const Rect b = p.bounds;
  if (!layer.sublayers().empty() || p.contents || p.backgroundPattern || p.borderWidth > 0 || p.shadowOpacity > 0 ||
      p.cornerRadius > 0 || !drawsNothingItself(layer) || layer.activeTransition())
    return false;
  if (!wholeNumber(b.origin.x) || !wholeNumber(b.origin.y) || !wholeNumber(b.size.width) ||
      !wholeNumber(b.size.height) || !wholePixelShift(ctx.transform()) || !ctx.onPixelGrid())
    return false;
  layer.clearNeedsDisplay();
  if (!p.backgroundColor || p.backgroundColor->a <= 0) return true;
  const auto colour = groupedColour(*p.backgroundColor, p.opacity);
  if (colour.a <= 0) return true;
  ctx.saveGState();
  ctx.setFillColor(colour);
  ctx.fillRect(b);
  ctx.restoreGState();
  return true;
}

// Draws the layer's content with its opacity below 1: as one group.
void drawContentWithAlpha(BitmapContext& ctx, const Layer& layer, const LayerProperties& p) {
  if (drawPlainRectWithAlpha(ctx, layer, p)) return;
  withGroupAlpha(ctx, p.opacity, groupExtent(ctx, layer, p),
                 [&](BitmapContext& c) { drawContent(c, layer, p, true); });
}

void shapePath(BitmapContext& ctx, const Rect& r, double radius) {
  ctx.beginPath();
  if (radius > 0)
    ctx.addRoundedRect(r, radius);
  else
    ctx.addRect(r);
}

void drawInner(BitmapContext& ctx, const Layer& layer, const LayerProperties& p) {
  const Rect b = p.bounds;
  if (p.contents) ctx.drawImage(*p.contents, b);
  if (auto view = layer.view()) {
    ctx.saveGState();
    view->drawRect(ctx, b);
    ctx.restoreGState();
  }
  layer.clearNeedsDisplay();
  auto subs = layer.sublayers();
  std::stable_sort(subs.begin(), subs.end(),
                   [](const std::shared_ptr<Layer>& a, const std::shared_ptr<Layer>& c) {
                     return a->zPosition() < c->zPosition();
                   });
  for (auto& s : subs) Renderer::drawLayer(ctx, *s);
}

// Where the incoming picture starts for a transition subtype (the default comes from the left).
Point incomingOffset(const std::string& subtype, double w, double h) {
  if (subtype == kTransitionFromRight) return {w, 0};
  if (subtype == kTransitionFromTop) return {0, -h};
  if (subtype == kTransitionFromBottom) return {0, h};
  return {-w, 0};
}

// (1 - f) of the first picture plus f of the second, on premultiplied pixels.
std::shared_ptr<pf::gfx::Image> crossFade(const std::shared_ptr<const pf::gfx::Image>& a,
                                          const std::shared_ptr<const pf::gfx::Image>& b, double f) {
  if (!a || !b) return nullptr;
  const int w = std::min(a->pixelWidth(), b->pixelWidth());
  const int h = std::min(a->pixelHeight(), b->pixelHeight());
  if (w <= 0 || h <= 0) return nullptr;
  pf::gfx::Image::Pixels out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t pa = a->pixels()[static_cast<std::size_t>(y) * a->pixelWidth() + x];
      const std::uint32_t pb = b->pixels()[static_cast<std::size_t>(y) * b->pixelWidth() + x];
      std::uint32_t mixed = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (pa >> shift) & 0xff, cb = (pb >> shift) & 0xff;
        const auto c = static_cast<std::uint32_t>(std::lround(ca * (1 - f) + cb * f));
        mixed |= std::min<std::uint32_t>(c, 255) << shift;
      }
      out[static_cast<std::size_t>(y) * w + x] = mixed;
    }
  return pf::gfx::Image::create(w, h, std::move(out));
}

void drawTransition(BitmapContext& ctx, const Layer& layer, const LayerProperties& p,
                    const Layer::TransitionState& tr) {
  const Rect b = p.bounds;
  const double f = std::clamp(tr.progress, 0.0, 1.0);
  const std::string& type = tr.transition->type();
  const Point in = incomingOffset(tr.transition->subtype(), b.size.width, b.size.height);
  auto drawOld = [&](Point shift, double alpha) {
    if (!tr.before || alpha <= 0) return;
    ctx.saveGState();
    if (alpha < 1) ctx.setAlpha(alpha);
    ctx.drawImage(*tr.before, Point{b.origin.x + shift.x, b.origin.y + shift.y});
    ctx.restoreGState();
  };
  auto drawNew = [&](Point shift, double alpha) {
    if (alpha <= 0) return;
    ctx.saveGState();
    ctx.translate(shift.x, shift.y);
    if (alpha < 1)
      withGroupAlpha(ctx, alpha, std::nullopt, [&](BitmapContext& c) { drawContent(c, layer, p, false); });
    else
      drawContent(ctx, layer, p, false);
    ctx.restoreGState();
  };
  if (type == kTransitionMoveIn) {
    drawOld({0, 0}, 1);
    drawNew({in.x * (1 - f), in.y * (1 - f)}, 1);
  } else if (type == kTransitionPush) {
    drawOld({-in.x * f, -in.y * f}, 1);
    drawNew({in.x * (1 - f), in.y * (1 - f)}, 1);
  } else if (type == kTransitionReveal) {
    drawNew({0, 0}, 1);
    drawOld({-in.x * f, -in.y * f}, 1);
  } else {  // fade: a true cross-fade of the two pictures, pixel by pixel
    auto now = snapshotLayerContent(layer);
    auto mixed = crossFade(tr.before, now, f);
    if (mixed) ctx.drawImage(*mixed, Point{b.origin.x, b.origin.y});
  }
}

void drawContent(BitmapContext& ctx, const Layer& layer, const LayerProperties& p, bool allowTransition) {
  if (allowTransition) {
    if (auto tr = layer.activeTransition()) {
      drawTransition(ctx, layer, p, *tr);
      return;
    }
  }
  const Rect b = p.bounds;
  const double radius = std::min(p.cornerRadius, std::min(b.size.width, b.size.height) / 2);
  if (p.backgroundColor && p.backgroundColor->a > 0) {
    ctx.saveGState();
    if (p.shadowOpacity > 0)
      ctx.setShadow(p.shadowOffset, p.shadowRadius, p.shadowColor.withAlpha(p.shadowColor.a * p.shadowOpacity));
    ctx.setFillColor(*p.backgroundColor);
    shapePath(ctx, b, radius);
    ctx.fillPath();
    ctx.restoreGState();
  }
  if (p.backgroundPattern) {
    const pf::gfx::Size tile = p.backgroundPattern->size();
    if (tile.width >= 1 && tile.height >= 1) {
      ctx.saveGState();
      shapePath(ctx, b, radius);
      ctx.clip();
      for (double y = b.origin.y; y < b.maxY(); y += tile.height)
        for (double x = b.origin.x; x < b.maxX(); x += tile.width) ctx.drawImage(*p.backgroundPattern, Rect(x, y, tile.width, tile.height));
      ctx.restoreGState();
    }
  }
  ctx.saveGState();
  if (p.masksToBounds) {
    shapePath(ctx, b, radius);
    ctx.clip();
  }
  drawInner(ctx, layer, p);
  ctx.restoreGState();
  if (p.borderWidth > 0) {
    const double w = p.borderWidth;
    Rect inner = b.insetBy(w / 2, w / 2);
    if (!inner.isNull()) {
      ctx.saveGState();
      ctx.setStrokeColor(p.borderColor);
      ctx.setLineWidth(w);
      shapePath(ctx, inner, std::max(0.0, radius - w / 2));
      ctx.strokePath();
      ctx.restoreGState();
    }
  }
}

}  // namespace

void Renderer::drawLayerContent(BitmapContext& ctx, const Layer& layer) {
  drawContent(ctx, layer, layer.presentation(), true);
}

void Renderer::drawLayer(BitmapContext& ctx, const Layer& layer) {
  const LayerProperties p = layer.presentation();
  if (p.hidden || p.opacity <= 0) return;
  ctx.saveGState();
  ctx.translate(p.position.x, p.position.y);
  if (!p.transform.isIdentity()) ctx.concat(p.transform);
  ctx.translate(-p.anchorPoint.x * p.bounds.size.width - p.bounds.origin.x,
                -p.anchorPoint.y * p.bounds.size.height - p.bounds.origin.y);
  if (p.opacity < 1)
    drawContentWithAlpha(ctx, layer, p);
  else
    drawContent(ctx, layer, p, true);
  ctx.restoreGState();
}

std::shared_ptr<const pf::gfx::Image> snapshotLayerContent(const Layer& layer) {
  const LayerProperties p = layer.presentation();
  auto ctx = BitmapContext::create(static_cast<int>(std::ceil(p.bounds.size.width)),
                                   static_cast<int>(std::ceil(p.bounds.size.height)));
  if (!ctx) return nullptr;
  ctx->translate(-p.bounds.origin.x, -p.bounds.origin.y);
  drawContent(*ctx, layer, p, false);
  return ctx->snapshot();
}

namespace {
// The pixels of a view's picture: its bounds, rounded up.
pf::gfx::Size pictureSize(const LayerProperties& p) {
  return {std::ceil(p.bounds.size.width), std::ceil(p.bounds.size.height)};
}

void drawViewLayer(BitmapContext& ctx, const LayerProperties& p, const Layer& layer) {
  ctx.translate(-p.bounds.origin.x, -p.bounds.origin.y);
  if (!p.hidden && p.opacity > 0) {
    if (p.opacity < 1)
      drawContentWithAlpha(ctx, layer, p);
    else
      drawContent(ctx, layer, p, true);
  }
}
}  // namespace

pf::gfx::Size Renderer::renderSize(View& view) {
  view.layoutIfNeeded();
  return pictureSize(view.layer()->presentation());
}

std::shared_ptr<pf::gfx::Image> Renderer::renderView(View& view, int* error) {
  view.layoutIfNeeded();
  const auto& layer = view.layer();
  const LayerProperties p = layer->presentation();
  const auto size = pictureSize(p);
  auto ctx = BitmapContext::create(static_cast<int>(size.width), static_cast<int>(size.height));
  if (!ctx) {
    if (error) *error = kRenderErrorEmpty;
    return nullptr;
  }
  drawViewLayer(*ctx, p, *layer);
  if (error) *error = kRenderOK;
  return ctx->snapshot();
}

bool Renderer::renderViewInto(View& view, BitmapContext& context) {
  view.layoutIfNeeded();
  const auto& layer = view.layer();
  const LayerProperties p = layer->presentation();
  if (context.size() != pictureSize(p)) return false;
  context.reset();
  drawViewLayer(context, p, *layer);
  return true;
}

int Renderer::writePNG(View& view, const std::string& path) {
  int error = kRenderOK;
  auto picture = renderView(view, &error);
  if (!picture) return error;
  auto bytes = pf::gfx::encodePNG(*picture);
  if (!bytes) return kRenderErrorEncode;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return kRenderErrorWrite;
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  out.close();
  return out ? kRenderOK : kRenderErrorWrite;
}

}  // namespace pf::ui
