/*
 * Maps face icon keys to numbers and image names. The table is read from a property list in a
 * bundle; a missing bundle or path, or a file that cannot be read, gives a manager with no keys,
 * whose lookups report nothing found. The lookups are const and leave the table as it was built.
 */
#include "richtext/NRFaceIconManager.h"

#include <charconv>
#include <cstdio>

#include "pf/core/Bundle.h"
#include "pf/core/PropertyList.h"

const NRFaceIconManager& NRFaceIconManager::sharedInstance() {
  // Made once, under the runtime's lock.
  static const NRFaceIconManager shared = [] {
    auto bundle = pf::core::Bundle::mainBundle();
    return bundle ? fromBundle(*bundle) : NRFaceIconManager(pf::core::Value());
  }();
  return shared;
}

NRFaceIconManager NRFaceIconManager::fromBundle(const pf::core::Bundle& bundle) {
  auto path = bundle.pathForResource(kConfigResourceName, kConfigResourceType);
  if (!path) return NRFaceIconManager(pf::core::Value());
  auto table = pf::core::readPropertyListFile(*path);
  return NRFaceIconManager(table ? *table : pf::core::Value());
}

NRFaceIconManager::NRFaceIconManager(const pf::core::Value& keyTable) {
  const pf::core::Dictionary* dict = keyTable.dictionary();
  if (!dict) return;
  for (const auto& [key, value] : *dict) {
    if (value.kind() == pf::core::Value::Kind::Integer || value.kind() == pf::core::Value::Kind::Real ||
        value.kind() == pf::core::Value::Kind::Bool) {
      numbers_.emplace(key, value.toInt64());
    } else if (const std::string* s = value.string()) {
      std::int64_t n = 0;
      // The whole string must be a number: "12" is kept, while "12a", " 12" and an empty string
      // are dropped.
      auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), n);
      if (ec == std::errc() && end == s->data() + s->size()) numbers_.emplace(key, n);
    }
  }
}

bool NRFaceIconManager::checkFaceIconByKey(std::string_view key) const {
  return numbers_.find(key) != numbers_.end();
}

std::optional<std::int64_t> NRFaceIconManager::getFaceIconNumberByKey(std::string_view key) const {
  auto it = numbers_.find(key);
  if (it == numbers_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> NRFaceIconManager::getImageNameByKey(std::string_view key) const {
  auto number = getFaceIconNumberByKey(key);
  if (!number) return std::nullopt;
  char name[32];
  // Padded to at least three digits: 7 gives "h007.png" and 1234 gives "h1234.png". The longest
  // 64-bit value takes 25 characters, so 32 bytes hold it with its terminator.
  std::snprintf(name, sizeof name, "h%03lld.png", static_cast<long long>(*number));
  return std::string(name);
}
