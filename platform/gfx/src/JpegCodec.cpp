// JPEG through libjpeg(-turbo). libjpeg reports errors by longjmp, so the
// functions that call it keep every object with a destructor outside the
// frame that sets the jump.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "ImageHeaders.h"
#include "PixelFormat.h"
#include "PixelMemory.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/JpegCheck.h"

namespace pf::gfx::codec {

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  int* messageCode = nullptr;  // where a decode keeps the code of the error that ended it
};

void onError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(e->jump, 1);
}

void onDecodeError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  if (e->messageCode) *e->messageCode = e->mgr.msg_code;
  std::longjmp(e->jump, 1);
}
void onMessage(j_common_ptr) {}  // warnings stay quiet

// Stops a file whose scans never end: libjpeg calls this while it reads
// the scans of a multi-scan file, after every row of blocks.
struct ScanLimit {
  jpeg_progress_mgr mgr;
  int maxScans = 0;
  bool exceeded = false;
};

// What one decode produced and the state libjpeg's callbacks change; it
// lives in the caller's frame, so that a jump out of libjpeg skips no
// destructor and what is read after the jump is not a local of the frame
// that set it.
struct Decoded {
  ScanLimit scans;
  int messageCode = 0;
  Image::Pixels pixels;
  std::vector<std::uint8_t> row;   // one output row: 3 or 4 bytes per pixel
  std::vector<std::uint8_t> exif;  // the APP1 segment, if any
  int width = 0;
  int height = 0;
  bool cmyk = false;
  bool invertedCmyk = false;
  int error = kImageErrorCorrupt;  // when the decode fails
};

void onProgress(j_common_ptr common) {
  auto* limit = reinterpret_cast<ScanLimit*>(common->progress);
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number > limit->maxScans) {
    limit->exceeded = true;
    (*common->err->error_exit)(common);
  }
}

// The largest scale of n/8 at which the picture fits the limits (its
// pixels, its shorter side); 0 when even 1/8 is too large for the pixel
// limit. Sets the output size.
int chooseScale(jpeg_decompress_struct& cinfo, const ImageDecodeLimits& limits) {
  for (int num = 8; num >= 1; --num) {
    cinfo.scale_num = static_cast<unsigned>(num);
    cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&cinfo);
    const std::int64_t w = cinfo.output_width, h = cinfo.output_height;
    if (w * h <= limits.maxPixels && (std::min(w, h) <= limits.maxShortSide || num == 1)) return num;
  }
  return 0;
}

void convertRow(const std::uint8_t* p, int width, bool cmyk, bool invertedCmyk, std::uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    if (cmyk) {
      std::uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
      if (!invertedCmyk) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      out[x] = pixel::premultiply(static_cast<std::uint8_t>(c * k / 255), static_cast<std::uint8_t>(m * k / 255),
                                  static_cast<std::uint8_t>(y * k / 255), 255);
      p += 4;
    } else {
      out[x] = pixel::premultiply(p[0], p[1], p[2], 255);
      p += 3;
    }
  }
}

// `refuseMended`: a file libjpeg had to mend (it warns of each) fails as corrupt.
bool readJpeg(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits, Decoded& out,
              bool refuseMended = false) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  ScanLimit& scans = out.scans;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = onDecodeError;
  jerr.mgr.output_message = onMessage;
  jerr.messageCode = &out.messageCode;
  if (setjmp(jerr.jump)) {
    const int code = out.messageCode;
    if (out.scans.exceeded || code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
      out.error = kImageErrorTooLarge;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The decoder's own memory: past this it would need a backing store, which
  // it does not have, and fails. A progressive file keeps all its
  // coefficients at full size however small the output.
  cinfo.mem->max_memory_to_use = static_cast<long>(limits.maxDecoderBytes);
  scans.mgr.progress_monitor = onProgress;
  scans.maxScans = limits.maxJpegScans;
  cinfo.progress = &scans.mgr;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&cinfo, TRUE);
  if (!pixel::sizeAllowed(cinfo.image_width, cinfo.image_height) ||
      static_cast<std::int64_t>(cinfo.image_width) > limits.maxSide ||
      static_cast<std::int64_t>(cinfo.image_height) > limits.maxSide) {
    out.error = kImageErrorTooLarge;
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
  // Larger than the limit: decoded smaller, as libjpeg can.
  if (chooseScale(cinfo, limits) == 0) {
    out.error = kImageErrorTooLarge;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.row.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(cinfo.output_components));
  pixel::reserveLarge(out.pixels, static_cast<std::size_t>(out.width) * out.height);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    const auto y = static_cast<std::size_t>(cinfo.output_scanline);
    JSAMPROW row = out.row.data();
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    convertRow(out.row.data(), out.width, out.cmyk, out.invertedCmyk, out.pixels.data() + y * out.width);
  }
  jpeg_finish_decompress(&cinfo);
  // The finish reads on to the end-of-image marker, so data past the
  // picture is warned of too.
  const bool mended = jerr.mgr.num_warnings > 0;
  jpeg_destroy_decompress(&cinfo);
  if (mended && refuseMended) {
    out.error = kImageErrorCorrupt;
    return false;
  }
  return true;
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

std::shared_ptr<Image> decodeJPEG(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits,
                                  int* error) {
  Decoded d;
  if (!readJpeg(data, size, limits, d)) {
    *error = d.error;
    return nullptr;
  }
  const int orientation = d.exif.empty() ? 1 : header::exifOrientation(d.exif.data(), d.exif.size());
  auto image = Image::create(d.width, d.height, std::move(d.pixels), false);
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

namespace pf::gfx {

bool jpegDecodesUnmended(const std::uint8_t* data, std::size_t size, const ImageDecodeLimits& limits, int* error) {
  codec::Decoded d;
  const bool whole = codec::readJpeg(data, size, limits, d, true);
  if (error) *error = whole ? kImageOK : d.error;
  return whole;
}

}  // namespace pf::gfx
