/*
 * Describes an attachment to the text layout, splitting its height around the baseline: 20 gives
 * ascent 15, descent 5.
 */
#include "richtext/NRTextAttachment.h"

#include "pf/gfx/AttributedString.h"
#include "pf/gfx/Image.h"

std::shared_ptr<const pf::gfx::TextAttachment> NRTextAttachment::runMetrics() const {
  auto m = std::make_shared<pf::gfx::TextAttachment>();
  m->width = displaySize_.width;
  m->ascent = displaySize_.height * 3 / 4;
  m->descent = displaySize_.height / 4;
  m->image = contents_;
  return m;
}
