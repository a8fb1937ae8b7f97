/*
 * Turns a frame description into a GIF file through giflib's sequential writer. The blocks must go
 * out in file order: screen, then for each frame its optional control extension, its descriptor
 * and its rows. The first failure ends the loop, but the file is closed all the same.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <memory>

namespace picturestest {

namespace {

// GIF colour tables have a power of two entries and giflib refuses other sizes, so five colours
// become a table of eight with black in the unused places. The caller frees the map.
ColorMapObject* makeMap(const std::vector<Rgb>& palette) {
  int size = 2;
  while (size < int(palette.size())) size *= 2;
  std::vector<GifColorType> colors(size);
  for (std::size_t i = 0; i < palette.size(); ++i) colors[i] = {palette[i].r, palette[i].g, palette[i].b};
  return GifMakeMapObject(size, colors.data());
}

}  // namespace

bool writeGif(const std::string& path, const GifSpec& spec) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  // Control extensions belong to GIF89a, and the version has to be chosen before the screen
  // descriptor writes the header.
  EGifSetGifVersion(gif, true);
  ColorMapObject* global = spec.globalPalette.empty() ? nullptr : makeMap(spec.globalPalette);
  bool ok = EGifPutScreenDesc(gif, spec.width, spec.height, 8, 0, global) == GIF_OK;
  // giflib keeps its own copy of the map, so this one can go at once.
  if (global) GifFreeMapObject(global);
  for (const auto& f : spec.frames) {
    if (!ok) break;
    if (f.graphicControl) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = f.disposal;
      gcb.DelayTime = f.delay;
      gcb.TransparentColor = f.transparentIndex;
      gcb.UserInputFlag = false;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
      if (!ok) break;
    }
    ColorMapObject* local = f.localPalette.empty() ? nullptr : makeMap(f.localPalette);
    ok = EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) == GIF_OK;
    if (local) GifFreeMapObject(local);
    if (!ok) break;
    // EGifPutLine takes a pointer to mutable pixels, while the description is const. The indices
    // must number width * height, because rows are addressed by offset.
    std::vector<GifPixelType> rows(f.indices.begin(), f.indices.end());
    if (f.interlaced) {
      // Interlaced rows are stored in four passes. For a height of 10 the order is 0, 8, then 4,
      // then 2, 6, then 1, 3, 5, 7, 9.
      static const int offsets[] = {0, 4, 2, 1};
      static const int jumps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && ok; ++pass)
        for (int y = offsets[pass]; y < f.height && ok; y += jumps[pass])
          ok = EGifPutLine(gif, rows.data() + std::size_t(y) * f.width, f.width) == GIF_OK;
    } else {
      for (int y = 0; y < f.height && ok; ++y)
        ok = EGifPutLine(gif, rows.data() + std::size_t(y) * f.width, f.width) == GIF_OK;
    }
  }
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok;
}

GifFrameSpec solidFrame(int left, int top, int width, int height, std::uint8_t index, int disposal, int delay) {
  GifFrameSpec f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.indices.assign(std::size_t(width) * height, index);
  f.disposal = disposal;
  f.delay = delay;
  return f;
}

std::vector<Rgb> testPalette() {
  std::vector<Rgb> p{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Adds greys of 100, 120 and 140, which brings the palette to eight entries, so it needs no
  // padding.
  for (int i = 5; i < 8; ++i) p.push_back({std::uint8_t(i * 20), std::uint8_t(i * 20), std::uint8_t(i * 20)});
  return p;
}

}  // namespace picturestest
