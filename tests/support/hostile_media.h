#pragma once
// Small files that declare far more than they carry, written byte by byte so
// that each shows exactly one trick: pictures whose headers claim huge sizes,
// a JPEG of a thousand scans, a large blank PNG written a row at a time, and
// an MP3 of repeated frames. Shared by the tests and the robustness
// benchmark. Link ZLIB::ZLIB for writeBlankPng.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nrtest {

using HostileBytes = std::vector<std::uint8_t>;

inline void putBigEndian16(HostileBytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// 35 bytes: a GIF whose logical screen is width x height with one 1 x 1
// frame in its corner.
inline HostileBytes gifWithScreen(unsigned width, unsigned height) {
  HostileBytes g = {'G', 'I', 'F', '8', '9', 'a'};
  g.insert(g.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                     static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
                     0x80, 0, 0});                   // a global table of two colours
  g.insert(g.end(), {0, 0, 0, 255, 255, 255});       // black, white
  g.insert(g.end(), {0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0});  // the 1 x 1 frame at (0, 0)
  g.insert(g.end(), {2, 2, 0x44, 0x01, 0});          // LZW: clear, index 0, end
  g.push_back(0x3b);
  return g;
}

// A greyscale JPEG that declares width x height and carries no scan data:
// quantisation table, frame header, one-code Huffman tables, then scans that
// end at once, so every block decodes as flat grey. Baseline with one scan
// it is 140 bytes; progressive, its first scan is repeated `scans` times.
inline HostileBytes jpegDeclaring(unsigned width, unsigned height, bool progressive = false, int scans = 1) {
  HostileBytes j = {0xff, 0xd8};
  j.insert(j.end(), {0xff, 0xdb, 0x00, 0x43, 0x00});  // DQT: table 0, all ones
  j.insert(j.end(), 64, 1);
  j.insert(j.end(), {0xff, static_cast<std::uint8_t>(progressive ? 0xc2 : 0xc0), 0x00, 0x0b, 8});
  putBigEndian16(j, height);
  putBigEndian16(j, width);
  j.insert(j.end(), {1, 1, 0x11, 0});  // one component, 1x1 sampling, table 0
  for (std::uint8_t table : {std::uint8_t(0x00), std::uint8_t(0x10)}) {  // DC and AC table 0: one code "0" for 0
    j.insert(j.end(), {0xff, 0xc4, 0x00, 0x14, table, 1});
    j.insert(j.end(), 15, 0);
    j.push_back(0);
  }
  for (int s = 0; s < scans; ++s) {
    const std::uint8_t end = progressive ? 0 : 63;  // a DC scan, or the whole band
    j.insert(j.end(), {0xff, 0xda, 0x00, 0x08, 1, 1, 0x00, 0, end, 0});
  }
  j.insert(j.end(), {0xff, 0xd9});
  return j;
}

// A PNG of width x height grey pixels, all zero, written a row at a time:
// the file is small (zeros compress about a thousandfold) and writing it
// costs one row of memory.
inline bool writeBlankPng(const std::string& path, std::uint32_t width, std::uint32_t height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  auto chunk = [f](const char* type, const HostileBytes& data) {
    HostileBytes head;
    const auto n = static_cast<std::uint32_t>(data.size());
    head.insert(head.end(), {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    std::fwrite(head.data(), 1, head.size(), f);
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
    const std::uint8_t tail[4] = {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                                  static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)};
    std::fwrite(tail, 1, 4, f);
  };
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  std::fwrite(signature, 1, 8, f);
  HostileBytes ihdr;
  for (std::uint32_t v : {width, height})
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
  chunk("IHDR", ihdr);
  z_stream z{};
  deflateInit(&z, 9);
  HostileBytes row(static_cast<std::size_t>(width) + 1, 0);  // filter byte and the pixels
  HostileBytes out(1 << 16);
  HostileBytes idat;
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int rc = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    if (idat.size() >= (1u << 20) || last) {
      chunk("IDAT", idat);
      idat.clear();
    }
  }
  deflateEnd(&z);
  chunk("IEND", {});
  return std::fclose(f) == 0;
}

// Writes the MPEG frames of `unit` (an MP3 without tags or info frame)
// again and again until the file holds at least `bytes` bytes; returns the
// number of copies.
inline std::uint64_t writeRepeatedMp3(const std::string& path, const std::string& unit, std::uint64_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || unit.empty()) {
    if (f) std::fclose(f);
    return 0;
  }
  std::uint64_t copies = 0;
  for (std::uint64_t written = 0; written < bytes; written += unit.size(), ++copies)
    std::fwrite(unit.data(), 1, unit.size(), f);
  std::fclose(f);
  return copies;
}

}  // namespace nrtest
