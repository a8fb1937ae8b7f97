#pragma once
// The list and attribute forms shared by every structure's converters.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataModel.h"
#include "wire/AttrBundle.h"

namespace qor::convert {

// One record per element in wire order; null for an empty vector; elements
// that convert to nothing are left out (the list may end up empty).
template <class R, class W>
NRList<std::shared_ptr<R>> arrayFromWire(const std::vector<W>& wire,
                                         std::shared_ptr<R> (*convert)(const W&)) {
  if (wire.empty()) return nullptr;
  auto list = std::make_shared<std::vector<std::shared_ptr<R>>>();
  list->reserve(wire.size());
  for (const W& element : wire) {
    if (auto record = convert(element)) list->push_back(std::move(record));
  }
  return list;
}

// Decodes the attribute as a W and converts it; the default result (null or 0)
// when the container has no attribute of that name. The decoded value is a
// local, so it is gone when this returns or throws.
template <class W, class Convert>
auto fromAttr(AttrBundle& attrs, const std::string& name, Convert convert)
    -> decltype(convert(std::declval<const W&>())) {
  if (!attrs.attributes().contains(name)) return {};
  W wire{};
  attrs.get(name, wire);
  return convert(wire);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const std::string& bytes, std::size_t length);

}  // namespace qor::convert
