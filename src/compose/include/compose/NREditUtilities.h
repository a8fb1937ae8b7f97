#pragma once
// The word rule of every post: a character above code point 127 is one word,
// an ASCII character half a word, the total rounded up. A post may have 140
// words; an editor cuts a text back to 640. Counting is one pass over the
// UTF-8 bytes; cutting copies them once.

#include <cstdint>
#include <string>
#include <string_view>

// Reads one character of a zero-terminated UTF-8 string at *cursor. Returns 1
// and moves *cursor past what it read, with the code point in *codePoint; at
// the terminating zero returns 0 and leaves both alone. A byte that does not
// start a whole sequence reads as a space (32) and advances one byte. The
// number of bytes read is in *advance when given.
int nextUTF8CodePoint(const char** cursor, std::uint32_t* codePoint, int* advance = nullptr);

class NREditUtilities {
 public:
  static constexpr std::int32_t kWordLimit = 140;
  static constexpr std::int32_t kHardLimit = 640;
  static constexpr std::int32_t kLeftCountFloor = -500;

  // Word count of a zero-terminated UTF-8 text (a view is read up to its
  // first zero byte, as the C string would be).
  static std::int32_t stringLengthWithUTF8(std::string_view utf8);
  // The longest start of the text with at most `index` words; the whole text
  // when it is shorter. Never splits a character, so the result is valid
  // UTF-8 whenever the input is.
  static std::string substringToIndexWithUTF8(std::string_view utf8, std::int32_t index);
};
