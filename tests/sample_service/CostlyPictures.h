// Pictures whose copies cost the sample service more than their size says,
// written the way other encoders write them: JPEGs of blocks of noise at a
// low quality (baseline, progressive, arithmetic-coded), a PNG of one bit of
// grey a pixel, GIFs of noise, and a GIF of many one-pixel frames each behind
// a long comment. Shared by the service's tests and the programs that
// measure it (bench/sample_service).
#pragma once

#include <gif_lib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "BlockNoisePicture.h"

namespace nrtest {

// How a JPEG is coded besides its quality.
enum class JpegCoding { Baseline, Progressive, Arithmetic };

// `width` x `height` opaque pixels (0xAARRGGBB) as a JPEG of `quality` (1-100).
inline std::vector<std::uint8_t> jpegCoded(int width, int height, const pf::gfx::Image::Pixels& pixels, int quality,
                                           JpegCoding coding) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (coding == JpegCoding::Progressive) jpeg_simple_progression(&cinfo);
  if (coding == JpegCoding::Arithmetic) cinfo.arith_code = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::size_t y = cinfo.next_scanline;
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      const std::uint32_t p = pixels[y * static_cast<std::size_t>(width) + x];
      row[x * 3] = static_cast<JSAMPLE>(p >> 16);
      row[x * 3 + 1] = static_cast<JSAMPLE>(p >> 8);
      row[x * 3 + 2] = static_cast<JSAMPLE>(p);
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + length);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// A JPEG of 4 x 4 blocks of noise.
inline std::vector<std::uint8_t> blockNoiseJpeg(int width, int height, std::uint32_t seed, int quality,
                                                JpegCoding coding = JpegCoding::Baseline) {
  return jpegCoded(width, height, blockNoisePixels(width, height, seed), quality, coding);
}

namespace costly_detail {

inline void appendBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void appendChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  appendBE32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  appendBE32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

inline int appendToVector(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

}  // namespace costly_detail

// A grey PNG of one bit a pixel, each pixel black or white at random.
inline std::vector<std::uint8_t> oneBitNoisePng(int width, int height, std::uint32_t seed) {
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 7) / 8;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  std::uint32_t state = 2166136261u ^ (seed * 7919u);
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (std::size_t i = 0; i < rowBytes; ++i) {
      state = state * 1664525u + 1013904223u;
      raw.push_back(static_cast<std::uint8_t>(state >> 24));
    }
  }
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> idat(packed);
  if (compress2(idat.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  idat.resize(packed);
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  costly_detail::appendBE32(ihdr, static_cast<std::uint32_t>(width));
  costly_detail::appendBE32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});  // one bit, grey, deflate, no filter method, not interlaced
  costly_detail::appendChunk(out, "IHDR", ihdr);
  costly_detail::appendChunk(out, "IDAT", idat);
  costly_detail::appendChunk(out, "IEND", {});
  return out;
}

// A GIF of `frames` frames of `width` x `height` pixels of noise over 256
// colours, each shown for 0.1 s.
inline std::vector<std::uint8_t> noiseGif(int width, int height, int frames, std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, costly_detail::appendToVector, &err);
  if (!gif) return {};
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>((i * 89) % 256),
                  static_cast<GifByteType>((i * 157) % 256)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  std::uint32_t state = 2166136261u ^ (seed * 7919u);
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 10, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    for (int y = 0; y < height; ++y) {
      for (auto& p : line) {
        state = state * 1664525u + 1013904223u;
        p = static_cast<GifPixelType>(state >> 24);
      }
      EGifPutLine(gif, line.data(), width);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// A GIF of `frames` frames of one pixel, each behind a comment of
// `commentBytes` bytes: far more bytes than its pixels need.
inline std::vector<std::uint8_t> paddedGif(int frames, int commentBytes) {
  std::vector<std::uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, costly_detail::appendToVector, &err);
  if (!gif) return {};
  GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 1, 1, 1, 0, map);
  const std::string comment(static_cast<std::size_t>(commentBytes), 'c');
  for (int f = 0; f < frames; ++f) {
    if (commentBytes > 0) EGifPutComment(gif, comment.c_str());
    EGifPutImageDesc(gif, 0, 0, 1, 1, false, nullptr);
    GifPixelType pixel = static_cast<GifPixelType>(f % 2);
    EGifPutLine(gif, &pixel, 1);
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// A GIF of `frames` frames of `width` x `height` pixels of stripes of 16
// colours that move a step a frame, each frame with colours of its own when
// `ownColours` (256 of them), else the screen's.
inline std::vector<std::uint8_t> stripesGif(int width, int height, int frames, bool ownColours = false) {
  std::vector<std::uint8_t> out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, costly_detail::appendToVector, &err);
  if (!gif) return {};
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = {static_cast<GifByteType>(i * 17), static_cast<GifByteType>((i * 53) % 256),
                  static_cast<GifByteType>(255 - (i * 11) % 256)};
  ColorMapObject* screen = GifMakeMapObject(16, colours);
  ColorMapObject* own = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, screen);
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 5, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    EGifGCBToExtension(&gcb, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, width, height, false, ownColours ? own : nullptr);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(((x + f * 3) / 9 + y / 13) % 16);
      EGifPutLine(gif, line.data(), width);
    }
  }
  EGifCloseFile(gif, &err);
  GifFreeMapObject(screen);
  GifFreeMapObject(own);
  return out;
}

}  // namespace nrtest
