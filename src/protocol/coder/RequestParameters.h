#pragma once
// Turning one request parameter's value into a named attribute.

#include <string_view>

#include "pf/core/Value.h"

namespace qor {
class AttrBundle;
}
struct NRParamDesc;

namespace nr_coder {

// Puts a body parameter's value under its name with the wire type of its
// schema type. Writes nothing (and succeeds) for a null value, a number
// holding its unset value, an empty id list and a type word the body does not
// carry. Returns kNRCodingOk, or kNRCodingBadParameter when the value's kind
// does not fit the type (nothing is written then).
int putBodyParameter(const NRParamDesc& desc, const pf::core::Value& value, qor::AttrBundle& attrs);

// The same for a parameter marked as travelling in the envelope: only "int",
// "int64", "string" and "byte" are carried, without unset values.
int putHeaderParameter(const NRParamDesc& desc, const pf::core::Value& value, qor::AttrBundle& attrs);

}  // namespace nr_coder
