#pragma once
// Reading what a picture's header says without decoding it; shared by the
// size lookup and the JPEG decoder.

#include <cstddef>
#include <cstdint>

namespace pf::gfx::header {

// The orientation tag (1-8) of an APP1 segment's payload that begins with
// "Exif\0\0"; 1 when absent or unreadable.
int exifOrientation(const std::uint8_t* segment, std::size_t size);

}  // namespace pf::gfx::header
