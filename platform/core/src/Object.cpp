/*
 * Supplies Object's destructor and looks its class name up in ClassRegistry.
 */
#include "pf/core/Object.h"

#include "pf/core/ClassRegistry.h"

namespace pf::core {

Object::~Object() = default;

std::string_view Object::className() const { return ClassRegistry::shared().nameOf(*this); }

}  // namespace pf::core
