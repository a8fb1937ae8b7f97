/*
 * Maps registered names and C++ types to a factory and an optional property table. Registration
 * checks its input first and then changes both indexes under an exclusive lock; lookups take a
 * shared lock. Entries are not removed and a table, once set, is not replaced, which is why
 * lookups may hand out raw pointers and views that are used after the lock is released.
 */
#include "pf/core/ClassRegistry.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

#include "pf/core/PropertyTable.h"

namespace pf::core {

namespace {
struct Entry {
  std::string name;
  std::type_index type;
  ClassRegistry::Factory factory = nullptr;
  std::unique_ptr<PropertyTable> table;
};
}  // namespace

struct ClassRegistry::Impl {
  mutable std::shared_mutex mutex;
  // Owns the entries; the transparent comparator lets find() take a string_view without building a
  // string.
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> byName;
  // Borrows from byName, so an entry must not leave that map while it is still listed here.
  std::unordered_map<std::type_index, Entry*> byType;

  const Entry* find(std::string_view name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second.get();
  }
  const Entry* find(const std::type_info& type) const {
    auto it = byType.find(std::type_index(type));
    return it == byType.end() ? nullptr : it->second;
  }
};

ClassRegistry& ClassRegistry::shared() {
  static ClassRegistry* registry = new ClassRegistry();  // never destroyed: tables outlive static objects
  return *registry;
}

ClassRegistry::ClassRegistry() : impl_(std::make_unique<Impl>()) {}
ClassRegistry::~ClassRegistry() = default;

// Ties one name to one class in both directions. With class A registered as "Foo", adding B as
// "Foo" gives kRegistryNameTaken and adding A as "Bar" gives kRegistryClassTaken; when both
// conflicts apply, the name is reported.
int ClassRegistry::add(std::string_view name, const std::type_info& type, Factory factory,
                       std::unique_ptr<PropertyTable> table) {
  if (name.empty()) return kRegistryEmptyName;
  if (table) {
    if (!table->isComplete()) return kRegistryIncompleteTable;
    // A table that records no described class is accepted for whatever type is being registered.
    if (table->describedClass() && *table->describedClass() != type) return kRegistryWrongTable;
  }
  // Both lookups and the insertion share one exclusive lock, so no other thread can claim the name
  // or type between the check and the change.
  std::unique_lock lock(impl_->mutex);
  const Entry* byName = impl_->find(name);
  const Entry* byType = impl_->find(type);
  if (byName && byName->type != std::type_index(type)) return kRegistryNameTaken;
  if (byType && byType->name != name) return kRegistryClassTaken;
  if (byName) {
    // The same class again: keep what it has (callers may hold its table),
    // fill in what it lacked.
    auto* entry = const_cast<Entry*>(byName);
    if (!entry->factory) entry->factory = factory;
    // When a table is already present, the new one is dropped and the call still reports success.
    if (!entry->table) entry->table = std::move(table);
    return kRegistryOk;
  }
  auto entry = std::make_unique<Entry>(Entry{std::string(name), std::type_index(type), factory, std::move(table)});
  // Must come before the next line, which moves the pointer out of entry. The Entry itself stays
  // at the same heap address, so the pointer stored here remains good.
  impl_->byType.emplace(std::type_index(type), entry.get());
  impl_->byName.emplace(entry->name, std::move(entry));
  return kRegistryOk;
}

ObjectRef ClassRegistry::create(std::string_view name) const {
  Factory factory = nullptr;
  {
    std::shared_lock lock(impl_->mutex);
    if (const Entry* e = impl_->find(name)) factory = e->factory;
  }
  // The factory runs after the lock is released, so it may itself use the registry without
  // deadlocking. Unknown names and entries without a factory give null.
  return factory ? factory() : nullptr;
}

bool ClassRegistry::contains(std::string_view name) const {
  std::shared_lock lock(impl_->mutex);
  return impl_->find(name) != nullptr;
}

std::string_view ClassRegistry::nameOf(const Object& obj) const { return nameOf(typeid(obj)); }

std::string_view ClassRegistry::nameOf(const std::type_info& type) const {
  std::shared_lock lock(impl_->mutex);
  const Entry* e = impl_->find(type);
  // The view points into the entry's own string. An empty view can only mean an unregistered type,
  // since add() refuses empty names.
  return e ? std::string_view(e->name) : std::string_view();
}

const PropertyTable* ClassRegistry::propertyTable(std::string_view name) const {
  std::shared_lock lock(impl_->mutex);
  const Entry* e = impl_->find(name);
  return e ? e->table.get() : nullptr;
}

const PropertyTable* ClassRegistry::propertyTable(const std::type_info& type) const {
  std::shared_lock lock(impl_->mutex);
  const Entry* e = impl_->find(type);
  return e ? e->table.get() : nullptr;
}

const PropertyTable* ClassRegistry::propertyTableOf(const Object& obj) const { return propertyTable(typeid(obj)); }

std::vector<std::string> ClassRegistry::classNames() const {
  std::shared_lock lock(impl_->mutex);
  std::vector<std::string> names;
  names.reserve(impl_->byName.size());
  // The names come out in sorted order because byName is an ordered map.
  for (const auto& [name, entry] : impl_->byName) names.push_back(name);
  return names;
}

namespace registry_detail {
int addTo(ClassRegistry& registry, std::string_view name, const std::type_info& type, ClassRegistry::Factory factory,
          PropertyTable* table) {
  // The caller's table is moved from here even if add() then rejects the registration.
  return registry.add(name, type, factory, table ? std::make_unique<PropertyTable>(std::move(*table)) : nullptr);
}
}  // namespace registry_detail

}  // namespace pf::core
