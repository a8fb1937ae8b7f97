#pragma once
// A stream of the tagged binary format, used both for writing (appending to
// the buffer) and for reading (consuming from the cursor). Every operation
// returns a result code (ResultCodes.h); a decode failure also leaves a short
// text in errorText(), which is never shown or logged.
//
// A field is a head (type in the low four bits, tag in the high four bits;
// tags of 15 and more as 0xF0|type followed by a tag byte) and a body:
//   0 char (1 byte)      1 short (2, big-endian)   2 int32 (4)    3 int64 (8)
//   4 float (4)          5 double (8)              6 string, 1 length byte
//   7 string, 4-byte big-endian length             8 map          9 list
//   10 struct begin      11 struct end             12 zero        13 byte array
// Integers are written in the smallest type that holds them.

#include <cstddef>
#include <cstdint>

#include "location_sdk/JString.h"

namespace zlbs {

class BixStruct;
class JBlobArray;
class JMapWrapper;

enum BixType : std::uint8_t {
  kBixChar = 0,
  kBixShort = 1,
  kBixInt32 = 2,
  kBixInt64 = 3,
  kBixFloat = 4,
  kBixDouble = 5,
  kBixString1 = 6,
  kBixString4 = 7,
  kBixMap = 8,
  kBixList = 9,
  kBixStructBegin = 10,
  kBixStructEnd = 11,
  kBixZero = 12,
  kBixByteArray = 13,
};

struct BixHead {
  std::uint8_t type = 0;
  std::uint8_t tag = 0;
};

class BixStream {
 public:
  // Longest string body accepted when reading.
  static constexpr std::uint32_t kMaxStringLength = 104857600;
  // Deepest nesting of lists, maps and structures that skipping descends into.
  static constexpr int kMaxNesting = 100;

  BixStream();
  BixStream(BixStream&&) noexcept = default;
  BixStream& operator=(BixStream&&) noexcept = default;

  // Housekeeping.
  void reset();   // clears the buffer before writing
  void rewind();  // cursor back to 0
  int setBuffer(const void* bytes, std::size_t n);
  const char* bytes() const { return buffer_.bytes(); }
  const std::uint8_t* data() const { return buffer_.data(); }
  std::int32_t length() const { return buffer_.length(); }
  std::size_t cursor() const { return cursor_; }
  const char* errorText() const { return errorText_; }
  const BixHead& head() const { return head_; }

  // Writers: value and tag; kOk or kNoMemory.
  int writeChar(std::int8_t value, std::uint8_t tag);
  int writeShort(std::int16_t value, std::uint8_t tag);
  int writeInt32(std::int32_t value, std::uint8_t tag);
  int writeInt64(std::int64_t value, std::uint8_t tag);
  int writeString(const void* bytes, std::size_t n, std::uint8_t tag);
  int writeString(const JString& value, std::uint8_t tag);
  int writeBytes(const void* bytes, std::size_t n, std::uint8_t tag);
  int writeBytes(const JString& value, std::uint8_t tag);
  int writeList(const JBlobArray& list, std::uint8_t tag);
  int writeMap(const JMapWrapper& map, std::uint8_t tag);
  int writeStruct(const BixStruct& value, std::uint8_t tag);
  // A struct-begin head at the tag, the bytes, a struct-end head at tag 0.
  int writeStructBody(const void* bytes, std::size_t n, std::uint8_t tag);

  // Readers: destination, tag, required. An absent optional field gives kOk
  // and leaves the destination unchanged; anything malformed gives
  // kDecodeError. Lists and maps are appended to, not cleared.
  int readChar(std::int8_t& value, std::uint8_t tag, bool required);
  int readShort(std::int16_t& value, std::uint8_t tag, bool required);
  int readInt32(std::int32_t& value, std::uint8_t tag, bool required);
  int readInt64(std::int64_t& value, std::uint8_t tag, bool required);
  int readString(JString& value, std::uint8_t tag, bool required);
  int readBytes(JString& value, std::uint8_t tag, bool required);
  int readList(JBlobArray& list, std::uint8_t tag, bool required);
  int readMap(JMapWrapper& map, std::uint8_t tag, bool required);
  int readStruct(BixStruct& value, std::uint8_t tag, bool required);
  // The raw bytes of a nested structure, without its struct-end head.
  int readStructBody(JString& value, std::uint8_t tag, bool required);

  // Lower level.
  int peek(void* out, std::size_t n, std::size_t offset);
  int read(void* out, std::size_t n);
  int peekHead(std::size_t& headSize);
  int readHead();
  int skipField(std::uint8_t type);
  int skipOneField();
  int skipToStructEnd();
  int skipToTag(std::uint8_t tag);

 private:
  int appendHead(std::uint8_t type, std::uint8_t tag);
  int append(const void* bytes, std::size_t n);
  int skipBytes(std::size_t n);
  int skipFieldAt(std::uint8_t type, int depth);
  int skipOneFieldAt(int depth);
  int skipToStructEndAt(int depth);
  int findField(std::uint8_t tag, bool required);
  int readStructBodyImpl(JString& value, std::uint8_t tag, bool required);
  int readCount(std::int32_t& count);
  std::size_t remaining() const { return static_cast<std::size_t>(buffer_.length()) - cursor_; }
  void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  JString buffer_;
  std::size_t cursor_ = 0;  // never beyond the buffer's length
  char errorText_[32];
  BixHead head_;
  std::size_t headSize_ = 0;  // size of the head last read
};

}  // namespace zlbs
