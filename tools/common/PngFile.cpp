/*
 * Encodes the whole drawing in memory before opening the target, so a failed encoding never
 * truncates an existing file; open and write errors show in the stream's state.
 */
#include "PngFile.h"

#include <fstream>

#include "pf/gfx/BitmapContext.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"

namespace nr_tools {

bool writePngFile(const pf::gfx::BitmapContext& context, const std::filesystem::path& file) {
  auto png = pf::gfx::encodePNG(*context.snapshot());
  if (!png) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  return static_cast<bool>(out);
}

}  // namespace nr_tools
