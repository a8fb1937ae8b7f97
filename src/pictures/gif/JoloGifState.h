#pragma once
// The emoticon decoder's own GIF reader, in plain C style: each call of
// joloGifDecode delivers the next image of a GIF87a/GIF89a file as indexed
// pixels (a screen-sized buffer) with a palette of 256 0xAARRGGBB entries.
// Every read stops at the end of the file's bytes; code tables are never
// indexed past their 4096 entries.

#include <cstddef>
#include <cstdint>

inline constexpr int kJoloLzwTableSize = 4096;

struct JoloLzwState {
  const std::uint8_t* in;
  const std::uint8_t* end;
  std::uint32_t bitBuffer;
  int bitCount;
  int codeSize;
  int codeMask;
  int minCodeSize;
  int clearCode;
  int endCode;  // -1 once the end code was read
  int firstFree;
  int maxCode;
  int nextFree;
  int firstChar;
  int lastCode;
  int blockLeft;
  int stackTop;
  std::uint8_t stack[kJoloLzwTableSize];
  std::uint8_t suffix[kJoloLzwTableSize];
  std::uint16_t prefix[kJoloLzwTableSize];
};

struct JoloGifPicture {
  std::uint8_t* pixels;    // screen width x screen height indices
  std::uint32_t* palette;  // 256 entries
  int width;
  int height;
  int top;
  int left;
};

struct JoloGifState {
  JoloGifPicture picture;
  int screenWidth;
  int screenHeight;
  int bitsPerPixel;
  int background;
  int transparent;  // -1: none
  int colorResolution;
  const std::uint8_t* palette;  // the one in use, 3 bytes an entry
  int disposal;
  int delay;  // hundredths of a second
  const std::uint8_t* pos;  // null before the first call
  const std::uint8_t* end;
  JoloLzwState* lzw;
  bool failed;  // an error or the end came: every later call fails
  std::uint8_t globalPalette[768];
  std::uint8_t localPalette[768];
};

// A zeroed state with its LZW state; null when an allocation fails.
JoloGifState* joloGifCreate();
// Releases everything; -1 for a null state.
int joloGifDestroy(JoloGifState* state);
// The next image: the count of bytes consumed from the file's start, or -1
// on an error or when no further image exists.
int joloGifDecode(JoloGifState* state, const std::uint8_t* bytes, std::size_t length);

// LZW of one image. Init: -1 when the minimum code size is outside 2 to 11.
int joloLzwInit(JoloLzwState* lzw, int minCodeSize, const std::uint8_t* data, std::size_t length);
// Up to n pixels into out; returns the count written.
int joloLzwDecode(JoloLzwState* lzw, std::uint8_t* out, int n);
// Skips the rest of the image's data sub-blocks; returns where they end.
const std::uint8_t* joloLzwSkip(JoloLzwState* lzw);
