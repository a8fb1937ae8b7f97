// Housekeeping and writers of the tagged stream.
#include "location_sdk/BixStream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "location_sdk/BixStruct.h"
#include "location_sdk/JBlobArray.h"
#include "location_sdk/JMapWrapper.h"
#include "location_sdk/ResultCodes.h"

namespace zlbs {

BixStream::BixStream() { errorText_[0] = '\0'; }

// Empties the stream for reuse; the last error text stays.
void BixStream::reset() {
  buffer_.clear();
  cursor_ = 0;
}

void BixStream::rewind() { cursor_ = 0; }

// Loads bytes for reading from the start, replacing what the stream held.
int BixStream::setBuffer(const void* bytes, std::size_t n) {
  cursor_ = 0;
  return buffer_.assign(bytes, n);
}

// Only records the text, cut to the size of errorText_; the caller still has to return an error
// code.
void BixStream::fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(errorText_, sizeof errorText_, format, args);
  va_end(args);
}

int BixStream::append(const void* bytes, std::size_t n) { return buffer_.append(bytes, n); }

// A head packs the tag into the high four bits and the type into the low four. Tags from 15 up put
// 15 there as an escape and follow in a byte of their own: type 1 gives 0x31 at tag 3, but 0xF1
// 0x14 at tag 20.
int BixStream::appendHead(std::uint8_t type, std::uint8_t tag) {
  if (tag < 15) {
    std::uint8_t b = static_cast<std::uint8_t>((tag << 4) | type);
    return append(&b, 1);
  }
  std::uint8_t b[2] = {static_cast<std::uint8_t>(0xF0 | type), tag};
  return append(b, 2);
}

// Zero is stored as a head alone, with no value byte.
int BixStream::writeChar(std::int8_t value, std::uint8_t tag) {
  if (value == 0) return appendHead(kBixZero, tag);
  if (int r = appendHead(kBixChar, tag); r != kOk) return r;
  return append(&value, 1);
}

int BixStream::writeShort(std::int16_t value, std::uint8_t tag) {
  if (value >= -128 && value <= 127) return writeChar(static_cast<std::int8_t>(value), tag);
  if (int r = appendHead(kBixShort, tag); r != kOk) return r;
  auto u = static_cast<std::uint16_t>(value);
  std::uint8_t b[2] = {static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
  return append(b, 2);
}

// Each integer writer hands a value that fits to the next narrower one, so the stored type depends
// on the value and not on the method called. 300 goes to writeShort and takes a head plus 0x01
// 0x2C, high byte first; 5 ends in writeChar.
int BixStream::writeInt32(std::int32_t value, std::uint8_t tag) {
  if (value >= -32768 && value <= 32767) return writeShort(static_cast<std::int16_t>(value), tag);
  if (int r = appendHead(kBixInt32, tag); r != kOk) return r;
  auto u = static_cast<std::uint32_t>(value);
  std::uint8_t b[4] = {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                       static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
  return append(b, 4);
}

int BixStream::writeInt64(std::int64_t value, std::uint8_t tag) {
  if (value >= INT32_MIN && value <= INT32_MAX) return writeInt32(static_cast<std::int32_t>(value), tag);
  if (int r = appendHead(kBixInt64, tag); r != kOk) return r;
  auto u = static_cast<std::uint64_t>(value);
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(u >> (56 - 8 * i));
  return append(b, 8);
}

// Bad arguments are refused before anything is written, but a failure in a later append leaves the
// head behind. Lengths up to 255 take one byte and longer ones four, high byte first: 300 is 00 00
// 01 2C.
int BixStream::writeString(const void* bytes, std::size_t n, std::uint8_t tag) {
  if ((bytes == nullptr && n > 0) || n > JString::kMaxLength) return kNoMemory;
  if (n < 256) {
    if (int r = appendHead(kBixString1, tag); r != kOk) return r;
    auto len = static_cast<std::uint8_t>(n);
    if (int r = append(&len, 1); r != kOk) return r;
  } else {
    if (int r = appendHead(kBixString4, tag); r != kOk) return r;
    auto u = static_cast<std::uint32_t>(n);
    std::uint8_t b[4] = {static_cast<std::uint8_t>(u >> 24), static_cast<std::uint8_t>(u >> 16),
                         static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u)};
    if (int r = append(b, 4); r != kOk) return r;
  }
  return append(bytes, n);
}

int BixStream::writeString(const JString& value, std::uint8_t tag) {
  return writeString(value.bytes(), static_cast<std::size_t>(value.length()), tag);
}

// The layout is the array head, a head naming the element type, the count as an integer field at
// tag 0, then the raw bytes without heads of their own. Five bytes at tag 1 take 4 + 5 = 9 bytes;
// an empty array takes 3, as a zero count is a head alone.
int BixStream::writeBytes(const void* bytes, std::size_t n, std::uint8_t tag) {
  if ((bytes == nullptr && n > 0) || n > JString::kMaxLength) return kNoMemory;
  if (int r = appendHead(kBixByteArray, tag); r != kOk) return r;
  if (int r = appendHead(kBixChar, 0); r != kOk) return r;
  if (int r = writeInt32(static_cast<std::int32_t>(n), 0); r != kOk) return r;
  return append(bytes, n);
}

int BixStream::writeBytes(const JString& value, std::uint8_t tag) {
  return writeBytes(value.bytes(), static_cast<std::size_t>(value.length()), tag);
}

// The list already holds its elements as encoded fields, heads included, so they are copied in one
// block after the count.
int BixStream::writeList(const JBlobArray& list, std::uint8_t tag) {
  if (int r = appendHead(kBixList, tag); r != kOk) return r;
  if (int r = writeInt32(list.size(), 0); r != kOk) return r;
  return append(list.data(), static_cast<std::size_t>(list.usedBytes()));
}

// The count is of pairs, not fields. Keys and values are parallel arrays, and each key is followed
// directly by its value.
int BixStream::writeMap(const JMapWrapper& map, std::uint8_t tag) {
  if (int r = appendHead(kBixMap, tag); r != kOk) return r;
  if (int r = writeInt32(map.keys.size(), 0); r != kOk) return r;
  for (std::int32_t i = 0; i < map.keys.size(); ++i) {
    if (int r = append(map.keys.element(i), static_cast<std::size_t>(map.keys.elementLength(i))); r != kOk)
      return r;
    if (int r = append(map.values.element(i), static_cast<std::size_t>(map.values.elementLength(i))); r != kOk)
      return r;
  }
  return kOk;
}

// The fields go into a stream of their own first, so a failing writeTo leaves this one unchanged.
int BixStream::writeStruct(const BixStruct& value, std::uint8_t tag) {
  BixStream fields;
  if (int r = value.writeTo(fields); r != kOk) return r;
  return writeStructBody(fields.bytes(), static_cast<std::size_t>(fields.length()), tag);
}

// No length is stored: the end head is what tells a reader where the body stops, so the body must
// hold complete fields.
int BixStream::writeStructBody(const void* bytes, std::size_t n, std::uint8_t tag) {
  if (bytes == nullptr && n > 0) return kNoMemory;
  if (int r = appendHead(kBixStructBegin, tag); r != kOk) return r;
  if (int r = append(bytes, n); r != kOk) return r;
  return appendHead(kBixStructEnd, 0);
}

}  // namespace zlbs
