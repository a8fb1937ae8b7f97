#pragma once
// Pictures of the sample service, drawn with pf::gfx from their names so the
// same name always gives the same picture: head pictures (a coloured disc
// with the first character of the nickname), message pictures (landscapes of
// sky, hills and sun), banners and icons.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pf/gfx/ImageCodec.h"

namespace sample {

// `kind` is "head", "msg", "banner" or "icon"; `label` is drawn on heads,
// banners and icons. Nothing for another kind. Heads and icons are PNG, the
// others JPEG. `side` sets a head's width and height (120 when 0).
std::optional<std::vector<std::uint8_t>> drawPicture(const std::string& kind, std::uint32_t number,
                                                     const std::string& label, int side = 0);

// The size of message picture `number` (landscape or portrait).
std::pair<int, int> messagePictureSize(std::uint32_t number);

// The smallest size the client plays a moving GIF at (a message's picture
// in its detail; the middle size 460 and the full view 2000 too): below it
// faces, thumbnails and tiles show a GIF's first frame.
inline constexpr int kSmallestPlayedSize = 320;

// The picture in `bytes` as asked for at `size`: a picture with a side
// above `size` is scaled down, keeping its shape, until its longer side is
// `size`, and written again: a JPEG, or a PNG where some of it is clear or
// where the JPEG would not be smaller than the picture. A GIF of several
// frames stays a moving GIF of that size at the played sizes and becomes
// its first frame, still, below them (there even when it fits). Bytes that
// already fit, a size of 0, bytes that do not decode and a picture whose
// copy would not be smaller come back unchanged; so, without decoding it,
// does a picture whose copy the header shows cannot be smaller (a JPEG
// of quality 70 or below, or a moving GIF, keeping nearly all its
// pixels), and a PNG is written only when a sample of its rows
// says it may be smaller.
std::vector<std::uint8_t> pictureAtSize(std::vector<std::uint8_t> bytes, int size);

// What a decode of stored pixels of `width` x `height` for a copy of
// `copyPixels` pixels (at `scale` of the stored size) may give, within the
// limits of a picture shown on a screen: a PNG or GIF exactly that size (each
// pixel the average of those it covers, read a row at a time), a JPEG the
// smallest eighth of its stored size that is not smaller than the copy
// (libjpeg's own scaling), so that no picture is decoded whole to make a
// smaller one. Every byte of the file is read and checked as a whole decode
// reads it; only the pixels kept are fewer.
pf::gfx::ImageDecodeLimits copyDecodeLimits(pf::gfx::ImageFormat format, int width, int height, double scale,
                                            std::int64_t copyPixels);

// The side below which a picture is asked as a copy: the longer side of a
// picture as shown, at least kSmallestPlayedSize for a GIF of several frames
// (shown still below it); 0 for other bytes, which are shown as they are at
// any size.
int scaledSide(const std::vector<std::uint8_t>& bytes);

// The sizes pictures are made at, the ones the client asks for: face icons
// 50, 100 and 180, channel icons 60, thumbnails 150, album tiles 216, a
// message's picture in its detail 320, middle-size pictures 460 and the
// full-size view 2000. A picture asked at another size is made at the
// largest of them within it (at 50 below that), so one picture has at most
// these few copies.
int madeSize(int asked);

// The MIME type of a picture's bytes (PNG, JPEG or GIF by signature).
std::string pictureType(const std::vector<std::uint8_t>& bytes);

}  // namespace sample
