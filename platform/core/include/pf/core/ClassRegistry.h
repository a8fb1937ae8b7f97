#pragma once
// The class registry: classes known by name, each with a factory and, when it
// is filled by name, its property table.
//
// Registration is explicit. A library that defines registered classes offers
// one function (for example `registerProtocolRecords()`) that registers them
// all, base classes first, and the program (or a test) calls it once at
// start-up; registering the same class again under the same name is harmless.
// Nothing relies on static initialisers, which a static library's unused
// object files would silently drop.
//
// The registry is safe to read from any thread; registration is meant for
// start-up but is locked too. Entries are never removed, so the tables it
// hands out stay valid for the life of the process.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "pf/core/Object.h"

namespace pf::core {

class PropertyTable;

enum ClassRegistryResult : int {
  kRegistryOk = 0,
  kRegistryNameTaken = -1,        // the name belongs to another class
  kRegistryClassTaken = -2,       // the class is registered under another name
  kRegistryIncompleteTable = -3,  // the table misses its base class's table
  kRegistryEmptyName = -4,
  kRegistryWrongTable = -5,       // the table describes another class
};

class ClassRegistry {
 public:
  using Factory = ObjectRef (*)();

  static ClassRegistry& shared();

  ClassRegistry();
  ~ClassRegistry();
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  // Registers `type` under `name`. `factory` may be null for a class that is
  // never created by name (an abstract base); `table` may be null for a class
  // without key-value access. Registering the same class under the same name
  // again succeeds and keeps the factory and table it has (filling in one it
  // lacked), so tables handed out earlier stay valid.
  int add(std::string_view name, const std::type_info& type, Factory factory, std::unique_ptr<PropertyTable> table);

  // A new object of the named class; null for an unknown name or a class
  // without factory.
  ObjectRef create(std::string_view name) const;
  bool contains(std::string_view name) const;

  // The registered name of the object's exact class; empty when unregistered.
  std::string_view nameOf(const Object& obj) const;
  std::string_view nameOf(const std::type_info& type) const;

  // Property tables by class name, by class, and for an object's exact class.
  const PropertyTable* propertyTable(std::string_view name) const;
  const PropertyTable* propertyTable(const std::type_info& type) const;
  const PropertyTable* propertyTableOf(const Object& obj) const;

  std::vector<std::string> classNames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace registry_detail {
template <class T>
ObjectRef makeDefault() {
  return std::make_shared<T>();
}
int addTo(ClassRegistry& registry, std::string_view name, const std::type_info& type, ClassRegistry::Factory factory,
          PropertyTable* table);  // moves from *table when given
}  // namespace registry_detail

// Registers T (default-constructible) under `name` in the shared registry,
// with its property table when given.
template <class T>
int registerClass(std::string_view name) {
  return registry_detail::addTo(ClassRegistry::shared(), name, typeid(T), &registry_detail::makeDefault<T>, nullptr);
}
template <class T>
int registerClass(std::string_view name, PropertyTable&& table) {
  return registry_detail::addTo(ClassRegistry::shared(), name, typeid(T), &registry_detail::makeDefault<T>, &table);
}
// For a class that is never created by name (an abstract base).
template <class T>
int registerAbstractClass(std::string_view name, PropertyTable&& table) {
  return registry_detail::addTo(ClassRegistry::shared(), name, typeid(T), nullptr, &table);
}

}  // namespace pf::core
