/*
 * Holds the process-wide lexing service and origin-name lookup, both replaceable at run time. One
 * mutex guards the two slots, and readers take a shared_ptr copy, so an object in use survives its
 * replacement.
 */
#include "foundation/NRMessageTextLexing.h"

#include <mutex>
#include <utility>

#include "pf/core/Bundle.h"

namespace {

std::mutex& servicesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const NRMessageTextLexing>& lexingSlot() {
  static std::shared_ptr<const NRMessageTextLexing> service;
  return service;
}

std::shared_ptr<const NRMessageOrigin::Lookup>& originSlot() {
  static std::shared_ptr<const NRMessageOrigin::Lookup> lookup;
  return lookup;
}

}  // namespace

NRMessageTextLexing::~NRMessageTextLexing() = default;

std::shared_ptr<const NRMessageTextLexing> NRMessageTextLexing::shared() {
  std::lock_guard<std::mutex> lock(servicesMutex());
  return lexingSlot();
}

void NRMessageTextLexing::setShared(std::shared_ptr<const NRMessageTextLexing> service) {
  std::lock_guard<std::mutex> lock(servicesMutex());
  lexingSlot() = std::move(service);
}

std::string NRMessageOrigin::nameForClientId(std::string_view clientId) {
  std::shared_ptr<const Lookup> lookup;
  {
    std::lock_guard<std::mutex> lock(servicesMutex());
    lookup = originSlot();
  }
  // Called after the lock is released, so a lookup may itself call setLookup or shared without
  // deadlock.
  if (lookup) return (*lookup)(clientId);
  return pf::core::Bundle::mainBundle()->localizedStringForKey("str_from_corvane_pelto");
}

void NRMessageOrigin::setLookup(Lookup lookup) {
  // An empty function is stored as null, which brings back the localized default name.
  auto stored = lookup ? std::make_shared<const Lookup>(std::move(lookup)) : nullptr;
  std::lock_guard<std::mutex> lock(servicesMutex());
  originSlot() = std::move(stored);
}
