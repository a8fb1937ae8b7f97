#pragma once
// A stricter look at a JPEG than a decode for showing it: whether its data is
// exactly the picture its frame header says.

#include <cstddef>
#include <cstdint>

#include "pf/gfx/ImageCodec.h"

namespace pf::gfx {

// Whether the JPEG decodes within `limits` (at the size they allow, as
// decodeImage would) without the decoder mending anything: data that ends
// before the picture its frame header says is whole, or that runs on past
// it, a code that does not decode. A decode for showing takes such a file,
// with grey or with the extra bytes skipped; this refuses it. *error as
// decodeImage (kImageErrorCorrupt for what was mended).
bool jpegDecodesUnmended(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                         int* error = nullptr);

}  // namespace pf::gfx
