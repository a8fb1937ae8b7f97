#pragma once
// The root object of the platform layer. Reference counting is std::shared_ptr;
// a reference that must not keep its target alive is a std::weak_ptr (WeakRef),
// which can be locked but never dangles.

#include <memory>
#include <string_view>

namespace pf::core {

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
  virtual ~Object();

  // The name this object's class is registered under in the class registry
  // (ClassRegistry.h); empty for a class that was never registered.
  std::string_view className() const;
};

template <class T>
using Ref = std::shared_ptr<T>;
template <class T>
using WeakRef = std::weak_ptr<T>;
using ObjectRef = std::shared_ptr<Object>;

}  // namespace pf::core
