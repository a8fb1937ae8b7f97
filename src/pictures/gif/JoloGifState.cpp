/*
 * Decodes a GIF held in memory, one picture per call of joloGifDecode. The state keeps pointers
 * into the caller's bytes, so each call must pass the same buffer, unmoved. The first call checks
 * the header; every call then walks the blocks to the next image, fills a palette and unpacks the
 * LZW data into a plane of palette indexes as large as the screen. joloLzwInit, joloLzwDecode for
 * each row and joloLzwSkip must run in that order. The result is the number of bytes consumed so
 * far, or -1 for an error and for the end alike.
 */
#include "JoloGifState.h"

#include <cstdlib>
#include <cstring>

#include "pf/gfx/ImageCodec.h"

namespace {

// Low byte first: 0x2C 0x01 gives 44 + 256 = 300.
int le16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

// Compares with the bytes left instead of computing pos + n, which could point past the buffer.
bool have(const JoloGifState* s, std::size_t n) { return s->pos <= s->end && std::size_t(s->end - s->pos) >= n; }

void resetCodes(JoloLzwState* lzw) {
  // For a minimum size of 8, codes start 9 bits wide, with mask 511 and maxCode 512. The bit
  // buffer is left alone, because the code after a clear code may begin inside the same byte.
  lzw->codeSize = lzw->minCodeSize + 1;
  lzw->codeMask = (1 << lzw->codeSize) - 1;
  lzw->maxCode = 1 << lzw->codeSize;
  lzw->nextFree = lzw->firstFree;
  lzw->lastCode = -1;
}

// The next code, or -1 when the data (or its sub-blocks) ran out.
int readCode(JoloLzwState* lzw) {
  // Codes are packed low bits first and may cross bytes and sub-blocks. A 9-bit code read from an
  // empty buffer takes two bytes and leaves 7 bits for the next one.
  while (lzw->bitCount < lzw->codeSize) {
    if (lzw->blockLeft == 0) {
      if (lzw->in >= lzw->end) return -1;
      lzw->blockLeft = *lzw->in++;
      if (lzw->blockLeft == 0) {
        --lzw->in;  // leave the terminator for the skip
        return -1;
      }
    }
    if (lzw->in >= lzw->end) return -1;
    lzw->bitBuffer |= std::uint32_t(*lzw->in++) << lzw->bitCount;
    lzw->bitCount += 8;
    --lzw->blockLeft;
  }
  const int code = int(lzw->bitBuffer & std::uint32_t(lzw->codeMask));
  lzw->bitBuffer >>= lzw->codeSize;
  lzw->bitCount -= lzw->codeSize;
  return code;
}

}  // namespace

JoloGifState* joloGifCreate() {
  auto* state = static_cast<JoloGifState*>(std::calloc(1, sizeof(JoloGifState)));
  if (!state) return nullptr;
  state->lzw = static_cast<JoloLzwState*>(std::calloc(1, sizeof(JoloLzwState)));
  if (!state->lzw) {
    std::free(state);
    return nullptr;
  }
  // Zero is a valid palette index, so "no transparent colour" needs -1. The other fields rely on
  // calloc: a null pos means the header is still unread, and null picture pointers can be freed.
  state->transparent = -1;
  return state;
}

int joloGifDestroy(JoloGifState* state) {
  if (!state) return -1;
  std::free(state->picture.pixels);
  std::free(state->picture.palette);
  std::free(state->lzw);
  std::free(state);
  return 0;
}

int joloLzwInit(JoloLzwState* lzw, int minCodeSize, const std::uint8_t* data, std::size_t length) {
  // At most 11, since codes start one bit wider and must not exceed 12 bits.
  if (!lzw || minCodeSize < 2 || minCodeSize > 11) return -1;
  lzw->in = data;
  lzw->end = data + length;
  lzw->bitBuffer = 0;
  lzw->bitCount = 0;
  lzw->minCodeSize = minCodeSize;
  lzw->clearCode = 1 << minCodeSize;
  lzw->endCode = lzw->clearCode + 1;
  lzw->firstFree = lzw->clearCode + 2;
  lzw->blockLeft = 0;
  lzw->stackTop = 0;
  lzw->firstChar = 0;
  resetCodes(lzw);
  // Codes below clearCode stand for themselves and end each prefix chain.
  for (int i = 0; i < lzw->clearCode; ++i) {
    lzw->prefix[i] = 0;
    lzw->suffix[i] = std::uint8_t(i);
  }
  return 0;
}

// Writes up to n indexes and returns how many it wrote. A string that does not fit stays on the
// stack for the next call, so it can run over from one row into the next. endCode at -1 marks the
// data as finished; later calls only empty the stack.
int joloLzwDecode(JoloLzwState* lzw, std::uint8_t* out, int n) {
  int written = 0;
  while (written < n) {
    if (lzw->stackTop > 0) {
      // The stack holds a string last index first, so popping restores the order.
      out[written++] = lzw->stack[--lzw->stackTop];
      continue;
    }
    if (lzw->endCode < 0) break;
    int code = readCode(lzw);
    if (code < 0) {
      lzw->endCode = -1;
      break;
    }
    if (code == lzw->clearCode) {
      resetCodes(lzw);
      continue;
    }
    if (code == lzw->endCode) {
      lzw->endCode = -1;
      break;
    }
    if (lzw->lastCode < 0) {
      if (code >= lzw->clearCode) {  // nothing to refer to yet
        lzw->endCode = -1;
        break;
      }
      lzw->firstChar = code;
      lzw->lastCode = code;
      lzw->stack[lzw->stackTop++] = std::uint8_t(code);
      continue;
    }
    const int incode = code;
    if (code > lzw->nextFree || (code == lzw->nextFree && lzw->nextFree >= kJoloLzwTableSize)) {
      lzw->endCode = -1;
      break;
    }
    // This code names the entry that is only now being made: the last string plus its own first
    // index. With minimum size 2, the codes 4 (clear), 1, 6 give 1 and then 1 1, as entry 6
    // becomes 1 followed by 1.
    if (code == lzw->nextFree) {
      lzw->stack[lzw->stackTop++] = std::uint8_t(lzw->firstChar);
      code = lzw->lastCode;
    }
    while (code >= lzw->clearCode) {
      // Leaves one slot free for the root index pushed after the loop.
      if (lzw->stackTop >= kJoloLzwTableSize - 1) {
        lzw->endCode = -1;
        return written;
      }
      lzw->stack[lzw->stackTop++] = lzw->suffix[code];
      code = lzw->prefix[code];
    }
    lzw->firstChar = code;
    lzw->stack[lzw->stackTop++] = std::uint8_t(code);
    // The new entry is the previous string plus the first index of this one. When the table is
    // full nothing is added until a clear code, but known codes still decode.
    if (lzw->nextFree < lzw->maxCode && lzw->nextFree < kJoloLzwTableSize) {
      lzw->prefix[lzw->nextFree] = std::uint16_t(lzw->lastCode);
      lzw->suffix[lzw->nextFree] = std::uint8_t(lzw->firstChar);
      ++lzw->nextFree;
      // The width grows as soon as the present one is used up: once entry 511 is stored, nextFree
      // is 512 and codes become 10 bits wide.
      if (lzw->nextFree >= lzw->maxCode && lzw->codeSize < 12) {
        ++lzw->codeSize;
        lzw->codeMask = (1 << lzw->codeSize) - 1;
        lzw->maxCode = 1 << lzw->codeSize;
      }
    }
    // Uses the code as it was read, since code itself has been walked down to the root.
    lzw->lastCode = incode;
  }
  return written;
}

const std::uint8_t* joloLzwSkip(JoloLzwState* lzw) {
  const std::uint8_t* p = lzw->in;
  // Finish the sub-block in progress, then the following ones up to the terminator.
  std::size_t left = std::size_t(lzw->blockLeft);
  if (std::size_t(lzw->end - p) < left) return lzw->end;
  p += left;
  while (p < lzw->end) {
    const std::size_t n = *p++;
    if (n == 0) return p;
    if (std::size_t(lzw->end - p) < n) return lzw->end;
    p += n;
  }
  return lzw->end;
}

namespace {

int decodeNext(JoloGifState* s, const std::uint8_t* bytes, std::size_t length);

}  // namespace

// Any failure (or the end of the file) is final: later calls fail at once.
int joloGifDecode(JoloGifState* s, const std::uint8_t* bytes, std::size_t length) {
  if (!s || s->failed) return -1;
  const int result = decodeNext(s, bytes, length);
  if (result < 0) s->failed = true;
  return result;
}

namespace {

int decodeNext(JoloGifState* s, const std::uint8_t* bytes, std::size_t length) {
  if (!s->pos) {
    s->pos = bytes;
    s->end = bytes + length;
    s->failed = true;
    // 6 bytes of signature and 7 of screen description.
    if (!bytes || length < 13) return -1;
    if (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0) return -1;
    s->screenWidth = le16(bytes + 6);
    s->screenHeight = le16(bytes + 8);
    if (s->screenWidth > 32767 || s->screenHeight > 32767) return -1;
    // Above the platform's picture limits the screen is refused like a bad header.
    if (s->screenWidth <= 0 || s->screenHeight <= 0 || s->screenWidth > pf::gfx::kMaxImageSide ||
        s->screenHeight > pf::gfx::kMaxImageSide ||
        std::int64_t(s->screenWidth) * s->screenHeight > pf::gfx::kMaxImagePixels)
      return -1;
    const int flags = bytes[10];
    s->colorResolution = ((flags >> 4) & 7) + 1;
    s->bitsPerPixel = (flags & 7) + 1;
    s->background = bytes[11];
    s->transparent = -1;
    s->pos = bytes + 13;
    if (flags & 0x80) {
      // Three bytes per colour: 8 bits give 768 bytes, 1 bit gives 6. Without a global palette the
      // table stays zero and its colours come out black.
      const std::size_t n = std::size_t(3) << s->bitsPerPixel;
      if (!have(s, n)) return -1;
      std::memcpy(s->globalPalette, s->pos, n);
      s->pos += n;
    }
    s->failed = false;
  }
  // Frees the previous picture, so a caller has to use or copy it before the next call.
  std::free(s->picture.pixels);
  std::free(s->picture.palette);
  s->picture.pixels = static_cast<std::uint8_t*>(std::calloc(std::size_t(s->screenWidth) * s->screenHeight, 1));
  s->picture.palette = static_cast<std::uint32_t*>(std::calloc(256, sizeof(std::uint32_t)));
  if (!s->picture.pixels || !s->picture.palette) return -1;

  while (true) {
    if (!have(s, 1)) return -1;
    const std::uint8_t b = *s->pos++;
    if (b == 0x3B) return -1;
    if (b == 0x21) {
      if (!have(s, 1)) return -1;
      const std::uint8_t label = *s->pos++;
      // A control block sets transparency, delay and disposal for the images after it, until
      // another one replaces them. A flag byte of 0x09 has bit 0 set, so g[3] is transparent, and
      // gives disposal 2. The 5 bytes skipped leave the terminator for the loop below.
      if (label == 0xF9 && have(s, 1) && *s->pos == 4) {
        if (!have(s, 5)) return -1;
        const std::uint8_t* g = s->pos + 1;
        s->transparent = (g[0] & 1) ? g[3] : -1;
        s->delay = le16(g + 1);
        s->disposal = (g[0] >> 2) & 7;
        s->pos += 5;
      }
      while (true) {
        if (!have(s, 1)) return -1;
        const std::size_t n = *s->pos++;
        if (n == 0) break;
        if (!have(s, n)) return -1;
        s->pos += n;
      }
      continue;
    }
    if (b != 0x2C) continue;
    if (!have(s, 9)) return -1;
    JoloGifPicture& p = s->picture;
    p.left = le16(s->pos);
    p.top = le16(s->pos + 2);
    p.width = le16(s->pos + 4);
    p.height = le16(s->pos + 6);
    const int flags = s->pos[8];
    s->pos += 9;
    const bool interlaced = flags & 0x40;
    int bits = s->bitsPerPixel;
    if (flags & 0x80) {
      bits = (flags & 7) + 1;
      const std::size_t n = std::size_t(3) << bits;
      if (!have(s, n)) return -1;
      std::memcpy(s->localPalette, s->pos, n);
      s->pos += n;
      s->palette = s->localPalette;
    } else {
      s->palette = s->globalPalette;
    }
    // Keeps the row writes below, and the drawing in composeImage, inside the screen: with a
    // screen 100 wide, left 60 and width 41 are refused.
    if (p.left + p.width > s->screenWidth || p.top + p.height > s->screenHeight) return -1;
    const int entries = 1 << bits;
    for (int i = 0; i < 256; ++i) {
      // Indexes beyond the palette become opaque black. Only the transparent entry gets the value
      // 0, which composeImage skips.
      p.palette[i] = 0xFF000000u;
      if (i < entries) {
        const std::uint8_t* c = s->palette + 3 * i;
        p.palette[i] |= (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
      }
    }
    if (s->transparent >= 0) p.palette[s->transparent] = 0;
    if (!have(s, 1)) return -1;
    const int minCodeSize = *s->pos++;
    if (joloLzwInit(s->lzw, minCodeSize, s->pos, std::size_t(s->end - s->pos)) < 0) return -1;
    if (p.width > 0 && p.height > 0) {
      // Interlaced rows arrive in four passes. For a height of 10 they are 0 and 8, then 4, then 2
      // and 6, then the odd rows.
      static const int kStart[] = {0, 4, 2, 1};
      static const int kStep[] = {8, 8, 4, 2};
      const int passes = interlaced ? 4 : 1;
      for (int pass = 0; pass < passes; ++pass) {
        const int start = interlaced ? kStart[pass] : 0;
        const int step = interlaced ? kStep[pass] : 1;
        for (int y = start; y < p.height; y += step) {
          std::uint8_t* row = p.pixels + std::size_t(p.top + y) * s->screenWidth + p.left;
          // If the data runs out, the remaining pixels keep index 0 from calloc and the picture is
          // still returned.
          joloLzwDecode(s->lzw, row, p.width);
        }
      }
    }
    // Moves past unread image data, so the next call starts at the following block.
    s->pos = joloLzwSkip(s->lzw);
    return int(s->pos - bytes);
  }
}

}  // namespace
