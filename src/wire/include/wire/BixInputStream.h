#pragma once
// Forward-only reader of the tagged binary format over bytes it does not own.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/BixException.h"
#include "wire/StructInfo.h"
#include "wire/WireTypes.h"

namespace qor {

// A wire structure that can be read: it describes itself and has readFrom.
template <class T>
concept BixReadable = requires(T& value, BixInputStream& in) {
  { T::info() } -> std::same_as<const StructInfo&>;
  value.readFrom(in);
};

class BixInputStream {
 public:
  BixInputStream() = default;
  BixInputStream(const void* buffer, std::uint32_t length) { setBuffer(buffer, length); }

  // Points the stream at a byte range (which must outlive the reads); cursor 0.
  void setBuffer(const void* buffer, std::uint32_t length);

  std::uint32_t length() const { return length_; }
  std::uint32_t cursor() const { return cursor_; }
  std::uint32_t remaining() const { return length_ - cursor_; }

  // Low level.
  // Looks at the head at the cursor without moving it; returns its length (1 or 2).
  std::uint32_t readHead(BixHead& head);
  // Copies count bytes starting offset bytes after the cursor; the cursor stays.
  void peekBuf(void* destination, std::size_t count, std::size_t offset = 0);
  // Moves the cursor forward by count bytes (a consumed head, a payload).
  void skip(std::size_t count);
  // Moves the cursor to the field with this tag; false when it is absent.
  bool skipToTag(std::uint8_t tag);
  // Passes over the payload of a field whose head has just been consumed.
  void skipField(std::uint8_t type);
  // Passes over everything up to and including the closing struct-end head.
  void skipToStructEnd();

  // Typed reads: (destination, tag, required). An absent optional field
  // leaves the destination as it was.
  void readChar(std::int8_t& value, std::uint8_t tag, bool required);
  void readShort(std::int16_t& value, std::uint8_t tag, bool required);
  void readInt32(std::int32_t& value, std::uint8_t tag, bool required);
  void readInt64(std::int64_t& value, std::uint8_t tag, bool required);
  void readFloat(float& value, std::uint8_t tag, bool required);
  void readString(std::string& value, std::uint8_t tag, bool required);
  void readBytes(Bytes& value, std::uint8_t tag, bool required);
  void readStringMap(StringMap& value, std::uint8_t tag, bool required);
  void readTypedBytesMap(TypedBytesMap& value, std::uint8_t tag, bool required);
  void readAttrMap(AttrMap& value, std::uint8_t tag, bool required);
  void readList(std::vector<std::string>& value, std::uint8_t tag, bool required);
  void readList(std::vector<std::int32_t>& value, std::uint8_t tag, bool required);

  template <BixReadable T>
  void readStruct(T& value, std::uint8_t tag, bool required) {
    readStruct(T::info(), &value, tag, required);
  }
  template <BixReadable T>
  void readList(std::vector<T>& value, std::uint8_t tag, bool required) {
    readStructList(T::info(), &value, tag, required);
  }

  // The same through a structure's description (object points at the
  // structure, list at a std::vector of it).
  void readStruct(const StructInfo& info, void* object, std::uint8_t tag, bool required);
  void readStructList(const StructInfo& info, void* list, std::uint8_t tag, bool required);

 private:
  class Nesting;
  // Runs the search and the frame of a typed read; false when an optional
  // field is absent. On success the head is consumed and returned.
  bool openField(BixHead& head, std::uint8_t tag, bool required, bool fullStop = false);
  // Frame of a map or list read: the field, its type and its count, which
  // must fit the bytes that remain. False when an optional field is absent.
  bool openMap(std::uint8_t tag, bool required, std::int32_t& count);
  bool openList(std::uint8_t tag, bool required, std::uint32_t minElementBytes, std::int32_t& count);
  // Reads a count (int32 field with tag 0, required).
  std::int32_t readCount();
  void checkAvailable(std::uint64_t count, std::uint64_t offset = 0) const;
  const std::uint8_t* here() const { return buffer_ + cursor_; }

  const std::uint8_t* buffer_ = nullptr;
  std::uint32_t length_ = 0;
  std::uint32_t cursor_ = 0;
  int depth_ = 0;
};

}  // namespace qor
