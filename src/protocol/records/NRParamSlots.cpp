/*
 * Converts parameter lists between the typed form callers use and the form a record stores, with
 * get and put as the two directions.
 */
#include "protocol/NRParamSlots.h"

NRInt64ListSlot::Access NRInt64ListSlot::get(const Storage& stored) {
  Access out;
  out.reserve(stored.size());
  for (const auto& v : stored) out.push_back(v.toInt64());
  return out;
}

NRInt64ListSlot::Storage NRInt64ListSlot::put(Access value) {
  Storage out;
  out.reserve(value.size());
  for (std::int64_t v : value) out.emplace_back(v);
  return out;
}

NRInt32ListSlot::Access NRInt32ListSlot::get(const Storage& stored) {
  Access out;
  out.reserve(stored.size());
  // Elements are read as 64-bit and narrowed: a value outside the 32-bit range keeps its low 32
  // bits, so 4294967297 reads as 1.
  for (const auto& v : stored) out.push_back(static_cast<std::int32_t>(v.toInt64()));
  return out;
}

NRInt32ListSlot::Storage NRInt32ListSlot::put(Access value) {
  Storage out;
  out.reserve(value.size());
  for (std::int32_t v : value) out.emplace_back(v);
  return out;
}

NRStringListSlot::Access NRStringListSlot::get(const Storage& stored) {
  Access out;
  out.reserve(stored.size());
  for (const auto& v : stored) {
    const std::string* s = v.string();
    // An element without a string becomes an empty one, so length and positions match the stored
    // list.
    out.push_back(s ? *s : std::string());
  }
  return out;
}

NRStringListSlot::Storage NRStringListSlot::put(Access value) {
  Storage out;
  out.reserve(value.size());
  for (auto& v : value) out.emplace_back(std::move(v));
  return out;
}

NRTextMapSlot::Storage NRTextMapSlot::put(Access value) {
  // An absent map is stored as a default Value and must not be dereferenced.
  if (!value) return pf::core::Value();
  return pf::core::Value(std::move(*value));
}
