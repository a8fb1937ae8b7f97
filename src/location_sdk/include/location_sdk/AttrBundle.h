#pragma once
// Named attributes of a packet: each attribute is one value filed under its
// name and its type name. On the wire the set is a map from the name (a
// string at tag 0) to an inner map (at tag 1) from the type name to the
// value's encoding held as a byte array:
//   { name -> { typeName -> bytes(value written at tag 0) } }
// An attribute put twice keeps both entries; lookups find the first.

#include <cstddef>
#include <string_view>

#include "location_sdk/BixStream.h"
#include "location_sdk/JMapWrapper.h"

namespace zlbs {

class BixStruct;
class JString;

class AttrBundle {
 public:
  AttrBundle();

  // Stores the structure under its class-name text as type name.
  int putStruct(std::string_view name, const BixStruct& value);
  // Stores a string under type name "string".
  int putString(std::string_view name, const void* bytes, std::size_t n);
  // Stores a byte array under type name "list<char>".
  int putBytes(std::string_view name, const void* bytes, std::size_t n);
  // The value's encoded bytes (written at tag 0) into out; kNotFound when the
  // name or the type name is not present.
  int getValue(std::string_view name, std::string_view typeName, JString& out);
  // Fills the structure from the attribute stored under its class-name text.
  int getStruct(std::string_view name, BixStruct& value);

  JMapWrapper& attributes() { return attributes_; }
  const JMapWrapper& attributes() const { return attributes_; }

 private:
  int store(std::string_view name, std::string_view typeName);

  JMapWrapper attributes_;
  BixStream valueStream_;
  BixStream readStream_;
  JMapWrapper typeMap_;
  BixStream keyStream_;
};

}  // namespace zlbs
