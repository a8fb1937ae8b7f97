// Registration of the specialised handlers for the handler table.

#include "pf/core/ClassRegistry.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRSpecialisedHandlers.h"

// Each name serves twice, as the type to register and, turned into a string, as the key by which
// addRequest() finds the class, so it must match the handler table's spelling.
#define NR_SPECIALISED_HANDLERS(X) \
  X(NRDeleteMsgHandler)            \
  X(NRDeletePriMsgHandler)         \
  X(NRGetAroundMsgListHandler)     \
  X(NRGetBannerSetInfoByIdHandler) \
  X(NRGetChannelMsgListHandler)    \
  X(NRGetHotDirectMsgHandler)      \
  X(NRGetHotMsgHandler)            \
  X(NRGetHotTopicHandler)          \
  X(NRGetKeptMsgHandler)           \
  X(NRGetMsgListHandler)           \
  X(NRGetMsgListOfWallHandler)     \
  X(NRGetMsgsByThreadHandler)      \
  X(NRGetPrivateMsgListHandler)    \
  X(NRGetSurroundingUserListHandler) \
  X(NRGetTopicMsgListHandler)      \
  X(NRGetUserListHandler)          \
  X(NRLoginHandler)                \
  X(NRPostMsgHandler)              \
  X(NRSearchMessageHandler)        \
  X(NRUploadAudioHandler)          \
  X(NRUploadPicHandler)

// Until this has run, addRequest() returns null for these commands and sends nothing.
int registerSpecialisedHandlers() {
  int result = pf::core::kRegistryOk;
  // Keeps the first code that is not kRegistryOk; later classes are still registered after a
  // failure, but their codes no longer change the result.
  auto add = [&result](int rc) {
    if (result == pf::core::kRegistryOk) result = rc;
  };
#define NR_REGISTER_SPECIALISED_HANDLER(Name) add(registerHandlerClass<Name>(#Name));
  NR_SPECIALISED_HANDLERS(NR_REGISTER_SPECIALISED_HANDLER)
#undef NR_REGISTER_SPECIALISED_HANDLER
  return result;
}
