// JPEG through libjpeg(-turbo). libjpeg reports errors by longjmp, so the
// functions that call it keep every object with a destructor outside the
// frame that sets the jump.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "pf/gfx/Image.h"
#include "PixelFormat.h"

namespace pf::gfx::codec {

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

void onError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(e->jump, 1);
}
void onMessage(j_common_ptr) {}  // warnings stay quiet

struct Decoded {
  std::vector<std::uint8_t> rows;  // 3 or 4 bytes per pixel
  std::vector<std::uint8_t> exif;  // the APP1 segment, if any
  int width = 0;
  int height = 0;
  int components = 0;
  bool cmyk = false;
  bool invertedCmyk = false;
  bool tooLarge = false;
};

bool readJpeg(const std::uint8_t* data, std::size_t size, Decoded& out) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = onError;
  jerr.mgr.output_message = onMessage;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&cinfo, TRUE);
  if (!pixel::sizeAllowed(cinfo.image_width, cinfo.image_height)) {
    out.tooLarge = true;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      out.exif.assign(m->data, m->data + m->data_length);
      break;
    }
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    cinfo.out_color_space = JCS_CMYK;
    out.cmyk = true;
    out.invertedCmyk = cinfo.saw_Adobe_marker;
  } else {
    cinfo.out_color_space = JCS_RGB;
  }
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.components = cinfo.output_components;
  std::size_t stride = static_cast<std::size_t>(out.width) * out.components;
  out.rows.resize(stride * out.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rows.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// The orientation tag (1-8) of an EXIF segment; 1 when absent or unreadable.
int exifOrientation(const std::vector<std::uint8_t>& seg) {
  const std::size_t base = 6;  // after "Exif\0\0"
  if (seg.size() < base + 8) return 1;
  const std::uint8_t* t = seg.data() + base;
  std::size_t n = seg.size() - base;
  bool le = t[0] == 'I' && t[1] == 'I';
  if (!le && !(t[0] == 'M' && t[1] == 'M')) return 1;
  auto u16 = [&](std::size_t o) -> std::uint32_t {
    return le ? (t[o] | t[o + 1] << 8) : (t[o] << 8 | t[o + 1]);
  };
  auto u32 = [&](std::size_t o) -> std::uint32_t {
    return le ? (u16(o) | u16(o + 2) << 16) : (u16(o) << 16 | u16(o + 2));
  };
  std::uint32_t ifd = u32(4);
  if (ifd > n || n - ifd < 2) return 1;
  std::uint32_t count = u16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t e = ifd + 2 + std::size_t(i) * 12;
    if (e + 12 > n) break;
    if (u16(e) == 0x0112 && u16(e + 2) == 3) {
      std::uint32_t v = u16(e + 8);
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
  }
  return 1;
}

bool writeJpeg(const std::vector<std::uint8_t>& rgb, int w, int h, int quality, unsigned char** buf,
               unsigned long* len) {
  jpeg_compress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = onError;
  jerr.mgr.output_message = onMessage;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buf, len);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::size_t stride = static_cast<std::size_t>(w) * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(rgb.data()) + stride * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

std::shared_ptr<Image> decodeJPEG(const std::uint8_t* data, std::size_t size, int* error) {
  Decoded d;
  if (!readJpeg(data, size, d)) {
    *error = d.tooLarge ? kImageErrorTooLarge : kImageErrorCorrupt;
    return nullptr;
  }
  Image::Pixels px(static_cast<std::size_t>(d.width) * d.height);
  for (std::size_t i = 0; i < px.size(); ++i) {
    const std::uint8_t* p = &d.rows[i * d.components];
    if (d.cmyk) {
      std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      if (!d.invertedCmyk) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      px[i] = pixel::premultiply(static_cast<std::uint8_t>(c * k / 255), static_cast<std::uint8_t>(m * k / 255),
                                 static_cast<std::uint8_t>(y * k / 255), 255);
    } else {
      px[i] = pixel::premultiply(p[0], p[1], p[2], 255);
    }
  }
  int orientation = exifOrientation(d.exif);
  auto image = Image::create(d.width, d.height, std::move(px), false);
  return image->withOrientation(static_cast<ImageOrientation>(orientation - 1))
      ->withMetadata({{"Format", "jpeg"},
                      {"PixelWidth", d.width},
                      {"PixelHeight", d.height},
                      {"Orientation", orientation}});
}

std::optional<pf::core::Bytes> encodeJPEG(const Image& image, int quality, int* error) {
  int w = image.pixelWidth(), h = image.pixelHeight();
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  const auto& px = image.pixels();
  for (std::size_t i = 0; i < px.size(); ++i) {
    // Premultiplied components are the colour drawn over black.
    rgb[i * 3] = static_cast<std::uint8_t>(px[i] >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(px[i] >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(px[i]);
  }
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  bool ok = writeJpeg(rgb, w, h, quality, &buf, &len);
  std::optional<pf::core::Bytes> out;
  if (ok && buf) out = pf::core::Bytes(buf, buf + len);
  std::free(buf);
  if (!out && error) *error = kImageErrorEncode;
  return out;
}

}  // namespace pf::gfx::codec
