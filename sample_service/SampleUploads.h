#pragma once
// The check an uploaded picture passes before the service keeps it: it must
// be a PNG, JPEG or GIF whose sizes, read from its own header first, are
// within what a tablet shows (so that a few bytes cannot ask for a huge
// decode), which runs whole to the marker that ends its format (a file cut
// off is refused), and which then decodes: every byte is read and checked,
// but the pixels are kept at a small size (a few rows at a time), so a check
// holds little memory and several run at once. Anything else is refused
// with a text that says why.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sample {

struct UploadLimits {
  std::size_t maxBytes = 4 * 1024 * 1024;
  int maxSide = 4096;
  std::int64_t maxPixels = 4096LL * 2048;  // all frames of a GIF together
  int maxJpegScans = 64;
};

// Why a picture larger than UploadLimits::maxBytes is refused (the text
// checkUploadedPicture gives).
inline constexpr const char* kPictureTooLarge = "图片无效：文件过大";

// Why the bytes are refused, or nothing when they may be kept.
std::optional<std::string> checkUploadedPicture(const std::vector<std::uint8_t>& bytes, const UploadLimits& limits = {});

}  // namespace sample
