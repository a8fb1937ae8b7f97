#pragma once
// Result codes of the location SDK's format code. Every operation returns one
// of these; nothing in the format code throws.

namespace zlbs {

inline constexpr int kOk = 0;
// A key or attribute that is not present.
inline constexpr int kNotFound = -1;
// Reading past the end, a field of the wrong type, a required field that is
// absent, an invalid length or count, anything that does not fit.
inline constexpr int kDecodeError = -3;
// Out of memory, or an invalid argument (missing source, length out of range).
inline constexpr int kNoMemory = -5;
// Internal to the field search: an optional field is absent. Typed readers
// turn it into kOk and leave their destination unchanged.
inline constexpr int kFieldAbsent = -6;

}  // namespace zlbs
