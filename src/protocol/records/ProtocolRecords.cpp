// Initialisers of the request and response records (ProtocolCommands.def):
// each stores its servant and command names, then its own defaults.

#include "protocol/ProtocolRecords.h"

#define NR_RECORD_INIT(Class, fn, servant) \
  Class::~Class() = default;               \
  Class::Class() {                         \
    initNames(servant, #fn);

#define NR_REQUEST(Class, Base, fn, servant, tableClass) NR_RECORD_INIT(Class, fn, servant)
#define NR_RESPONSE(Class, fn, servant) NR_RECORD_INIT(Class, fn, servant)
#define NR_LOCAL_REQUEST(Class, Base, fn, servant) NR_RECORD_INIT(Class, fn, servant)
#define NR_LOCAL_RESPONSE(Class, fn, servant) NR_RECORD_INIT(Class, fn, servant)
#define NR_INIT(setter, value) setter(value);
#define NR_END() }
#include "protocol/ProtocolCommands.def"
#undef NR_RECORD_INIT

bool NRGetImageRequest::isEqual(const NRGetImageRequest& other) const {
  return urlString() == other.urlString() && imageType() == other.imageType();
}
