/*
 * Keeps named values in serialized form, each wrapped in a small map from its type name to its
 * bytes. A put encodes the value into valueStream_, and store then wraps it and files it under the
 * name; a get undoes the layers in reverse, first by name and then by type. The streams and
 * typeMap_ are scratch space shared by the calls, so one call must finish before the next begins
 * on the same object.
 */
#include "location_sdk/AttrBundle.h"

#include "location_sdk/BixStruct.h"
#include "location_sdk/JString.h"
#include "location_sdk/ResultCodes.h"

namespace zlbs {

AttrBundle::AttrBundle()
    : attributes_("string", "map<string,list<char>>"), typeMap_("string", "list<char>") {}

// Expects the encoded value in valueStream_. Clearing typeMap_ first leaves exactly one type in
// the entry being built. keyStream_ serves both keys, so the inner map is written to outer before
// the stream is reset for the name.
int AttrBundle::store(std::string_view name, std::string_view typeName) {
  typeMap_.clear();
  BixStream outer;  // the inner map, written at tag 1
  BixStream value;  // the value as a byte array at tag 1
  keyStream_.reset();
  if (int r = keyStream_.writeString(typeName.data(), typeName.size(), 0); r != kOk) return r;
  if (int r = value.writeBytes(valueStream_.bytes(), static_cast<std::size_t>(valueStream_.length()), 1); r != kOk)
    return r;
  if (int r = typeMap_.put(keyStream_.bytes(), static_cast<std::size_t>(keyStream_.length()), value.bytes(),
                           static_cast<std::size_t>(value.length()));
      r != kOk)
    return r;
  if (int r = outer.writeMap(typeMap_, 1); r != kOk) return r;
  keyStream_.reset();
  if (int r = keyStream_.writeString(name.data(), name.size(), 0); r != kOk) return r;
  return attributes_.put(keyStream_.bytes(), static_cast<std::size_t>(keyStream_.length()), outer.bytes(),
                         static_cast<std::size_t>(outer.length()));
}

// The struct's own className becomes the type key, so getStruct finds it only through an object
// reporting the same name.
int AttrBundle::putStruct(std::string_view name, const BixStruct& value) {
  valueStream_.reset();
  if (int r = valueStream_.writeStruct(value, 0); r != kOk) return r;
  return store(name, value.className());
}

int AttrBundle::putString(std::string_view name, const void* bytes, std::size_t n) {
  valueStream_.reset();
  if (int r = valueStream_.writeString(bytes, n, 0); r != kOk) return r;
  return store(name, "string");
}

int AttrBundle::putBytes(std::string_view name, const void* bytes, std::size_t n) {
  valueStream_.reset();
  if (int r = valueStream_.writeBytes(bytes, n, 0); r != kOk) return r;
  return store(name, "list<char>");
}

// Both lookups use keys encoded as strings at tag 0, head included, because store files them in
// that form. A failed find, by name or by type, ends the call with its code. The result in out is
// still an encoded field, not the bare value.
int AttrBundle::getValue(std::string_view name, std::string_view typeName, JString& out) {
  typeMap_.clear();
  valueStream_.reset();
  keyStream_.reset();
  BixStream reader;
  if (int r = keyStream_.writeString(name.data(), name.size(), 0); r != kOk) return r;
  const std::uint8_t* found = nullptr;
  std::int32_t foundLength = 0;
  if (int r = attributes_.find(keyStream_.bytes(), static_cast<std::size_t>(keyStream_.length()), found, foundLength);
      r != kOk)
    return r;
  if (int r = reader.setBuffer(found, static_cast<std::size_t>(foundLength)); r != kOk) return r;
  if (int r = reader.readMap(typeMap_, 1, true); r != kOk) return r;
  keyStream_.reset();
  if (int r = keyStream_.writeString(typeName.data(), typeName.size(), 0); r != kOk) return r;
  if (int r = typeMap_.find(keyStream_.bytes(), static_cast<std::size_t>(keyStream_.length()), found, foundLength);
      r != kOk)
    return r;
  // The reader is reused here: typeMap_ has already been filled from its former content.
  if (int r = reader.setBuffer(found, static_cast<std::size_t>(foundLength)); r != kOk) return r;
  return reader.readBytes(out, 1, true);
}

int AttrBundle::getStruct(std::string_view name, BixStruct& value) {
  JString bytes;
  if (int r = getValue(name, value.className(), bytes); r != kOk) return r;
  if (int r = readStream_.setBuffer(bytes.bytes(), static_cast<std::size_t>(bytes.length())); r != kOk) return r;
  // Tag 0 matches the tag putStruct wrote the value with.
  return readStream_.readStruct(value, 0, true);
}

}  // namespace zlbs
