#pragma once
// The request and response records of every command (ProtocolCommands.def).
//
// Each command `fooBar` has `NRFooBarRequest` (base NRBaseRequest) and
// `NRFooBarResponse` (base NRBaseResponse), with a few differently named
// classes listed in the .def. A record has one property per schema parameter,
// named exactly as the parameter, with a typed getter `name()` and setter
// `setName(value)`; the command coder reaches the same properties by name
// through the class's property table (registerProtocolRecords()). A new
// record has every property 0, no or absent, except the defaults the .def
// gives, and carries its servant and command names.

#include <cstdint>
#include <memory>
#include <string>

#include "pf/core/Value.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRParamSlots.h"

namespace pf::gfx {
class Image;
}

inline constexpr bool NR_SERVANT = true;
inline constexpr bool NR_NO_SERVANT = false;

// The ticket a new login response holds until an answer replaces it.
inline constexpr const char* kNRLoginPlaceholderSid = "nosidx";

#define NR_RECORD_CLASS(Class, Base)                  \
  class Class : public Base {                         \
   public:                                            \
    Class();                                          \
    ~Class() override;                                \
    static pf::core::PropertyTable makePropertyTable();

#define NR_REQUEST(Class, Base, fn, servant, tableClass) NR_RECORD_CLASS(Class, Base)
#define NR_RESPONSE(Class, fn, servant) NR_RECORD_CLASS(Class, NRBaseResponse)
#define NR_LOCAL_REQUEST(Class, Base, fn, servant) NR_RECORD_CLASS(Class, Base)
#define NR_LOCAL_RESPONSE(Class, fn, servant) NR_RECORD_CLASS(Class, NRBaseResponse)
#define NR_PARAM(name, Name, type) NR_SLOT_PROPERTY(NRParamSlot<NRParamTypeFromWord(#type)>, name, Name)
#define NR_PARAM_OPTIONAL(name, Name, type) NR_PARAM(name, Name, type)
#define NR_PARAM_AS(name, Name, type, Cpp) NR_SLOT_PROPERTY(NRPlainSlot<Cpp>, name, Name)
#define NR_FIELD(Cpp, name, Name) NR_SLOT_PROPERTY(NRPlainSlot<Cpp>, name, Name)
#define NR_DECLARE(...) \
 public:                \
  __VA_ARGS__
#define NR_END() \
  }              \
  ;
#include "protocol/ProtocolCommands.def"
#undef NR_RECORD_CLASS

// Image requests are equal when they ask for the same address and image type.
inline bool operator==(const NRGetImageRequest& a, const NRGetImageRequest& b) { return a.isEqual(b); }
