#pragma once
// A structure of the tagged format: its class-name text (also the type name
// under which a packet files it) and the two operations a stream calls for
// nested structures.

namespace zlbs {

class BixStream;

class BixStruct {
 public:
  virtual ~BixStruct();
  virtual const char* className() const = 0;
  // Write the fields in tag order; the first failing write's code.
  virtual int writeTo(BixStream& stream) const = 0;
  // Read the fields in tag order; the first failing read's code.
  virtual int readFrom(BixStream& stream) = 0;
};

}  // namespace zlbs
