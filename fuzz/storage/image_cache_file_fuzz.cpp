// Image cache files are whatever a server sent, kept on disk and read again
// later: any bytes written to the file of a URL and type must read back as a
// picture, a GIF file to animate, or nothing, without a crash.
//
// Input layout: byte 0 the image type (0 to 12, others refused), byte 1 the
// requested size (0 asks for 50, the only size small face icons take), the
// rest the file. The seed corpus holds pictures made by the picture
// encoders and an animated GIF.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "images/ImageCacheFiles.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

using nrfuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string caches = nrfuzz::scratchFolder().string();
  if (size < 2) return 0;
  const int type = data[0] % 14;  // 13 is refused
  const int requested = data[1] == 0 ? 50 : data[1];
  const pf::core::Bytes bytes(data + 2, data + size);
  const std::string url = "http://pic.example.invalid/p/" + std::to_string(type) + ".jpg";

  const auto path = nr_images::saveImageData(caches, bytes, url, type);
  auto cached = nr_images::loadCachedImage(caches, url, requested, type);
  if (!path) {
    if (cached.image || cached.gifPath) fail("a picture read back for a type without a folder");
    return 0;
  }
  if (cached.image && cached.gifPath) fail("both a picture and a GIF file");
  if (cached.image && (cached.image->pixelWidth() <= 0 || cached.image->pixelHeight() <= 0))
    fail("an empty picture");
  if (cached.gifPath) {
    if (*cached.gifPath != *path) fail("a GIF file other than the one written");
    // What the animated view does with it.
    (void)pf::gfx::decodeImageFile(*cached.gifPath);
  }
  (void)nr_images::imageMetaDataFromData(bytes);
  std::error_code ec;
  std::filesystem::remove(*path, ec);
  return 0;
}
