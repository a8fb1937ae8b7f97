#include "app_shell/UIImageText.h"

#include <cmath>

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/TextLayouter.h"

using pf::gfx::Rect;

std::shared_ptr<pf::gfx::AttributedString> UIImageText::captionString(const ImageInfo& info) {
  std::string text = info.text;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);  // "\r\n" -> "\n"
  pf::gfx::TextAttributes attributes;
  attributes.font = info.textFont;
  attributes.foregroundColor = info.textColor;
  attributes.kerning = static_cast<double>(info.charsetSpace);
  return std::make_shared<pf::gfx::AttributedString>(text, attributes);
}

std::shared_ptr<pf::gfx::Image> UIImageText::addText(const pf::gfx::Image& image, const ImageInfo& info) {
  const double width = std::ceil(info.imageRect.size.width), height = std::ceil(info.imageRect.size.height);
  if (width < 1 || height < 1) return nullptr;
  auto context = pf::gfx::BitmapContext::create(static_cast<int>(width), static_cast<int>(height));
  if (!context) return nullptr;
  const double h = info.imageRect.size.height;
  // Rectangles are given with the origin at the bottom left; the bitmap's is at the top left.
  auto flip = [h](const Rect& r) { return Rect(r.origin.x, h - r.origin.y - r.size.height, r.size.width, r.size.height); };

  context->drawImage(image, flip(info.imageRect));
  if (info.isShadow) context->setShadow(info.shadowOffset, info.shodowBlur, info.shadowColor);
  auto frame = pf::gfx::TextLayouter(captionString(info)).layoutFrame(flip(info.textRect));
  frame->draw(*context);
  return context->snapshot();
}
