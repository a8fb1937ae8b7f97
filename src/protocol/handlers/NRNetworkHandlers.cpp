// The handlers whose behaviour is exactly that of NRNetworkHandlerBase, and
// the registration of every transport handler of this library (the
// specialised ones included).

#include "pf/core/ClassRegistry.h"
#include "protocol/NRHandlerQueue.h"
#include "protocol/NRSpecialisedHandlers.h"
#include "protocol/NRTopicPicHandlers.h"
#include "protocol/NetworkHandlerRegistration.h"

// Each is a class of its own so that the registry knows it by its name.
#define NR_NETWORK_HANDLERS(X)                                                                                 \
  X(NRBlowMsgHandler)                                                                                          \
  X(NRCheckForUpDateHandler)                                                                                   \
  X(NRCommentHandler)                                                                                          \
  X(NRDeleteChatMsgHandler)                                                                                    \
  X(NRDelHeadUrlHandler)                                                                                       \
  X(NRFollowUserHandler)                                                                                       \
  X(NRForbidChatHandler)                                                                                       \
  X(NRGetAccountHandler)                                                                                       \
  X(NRGetBannerInfoByIdHandler)                                                                                \
  X(NRGetCfgLatestInfoHandler)                                                                                 \
  X(NRGetChannelListHandler)                                                                                   \
  X(NRGetFamousUserHandler)                                                                                    \
  X(NRGetFeedStatusHandler)                                                                                    \
  X(NRGetGroupListHandler)                                                                                     \
  X(NRGetHistoryHeadUrlHandler)                                                                                \
  X(NRGetHotUserHandler)                                                                                       \
  X(NRGetInitInfoHandler)                                                                                      \
  X(NRGetKeptTopicListHandler)                                                                                 \
  X(NRGetLatestInfoHandler)                                                                                    \
  X(NRGetPOIListHandler)                                                                                       \
  X(NRGetPushMsgHandler)                                                                                       \
  X(NRGetJoloLiveKeyHandler)                                                                                   \
  X(NRGetVylCfgInfoHandler)                                                                                    \
  X(NRGetSearchRecordHandler)                                                                                  \
  X(NRGetWQCountHandler)                                                                                       \
  X(NRGetWQInfHandler)                                                                                         \
  X(NRGetWQListHandler)                                                                                        \
  X(NRGetWQMsgAmountHandler)                                                                                   \
  X(NRGetWQUserListHandler)                                                                                    \
  X(NRGetWallListHandler)                                                                                      \
  X(NRHMTMobileCheckVerifyHandler)                                                                             \
  X(NRHMTMobileVerifyHandler)                                                                                  \
  X(NRHMTRegisterHandler)                                                                                      \
  X(NRHMTResetPasswordHandler)                                                                                 \
  X(NRInformSomethingHandler)                                                                                  \
  X(NRKeepMsgHandler)                                                                                          \
  X(NRKeepSearchRecordHandler)                                                                                 \
  X(NRKeepTopicHandler)                                                                                        \
  X(NRKnownUserHandler)                                                                                        \
  X(NRPostChatMsgHandler)                                                                                      \
  X(NRPostMsg2Handler)                                                                                         \
  X(NRPraiseSomeoneHandler)                                                                                    \
  X(NRVylStatReport2Handler)                                                                                   \
  X(NRRemoveLocationHandler)                                                                                   \
  X(NRSearchAccountHandler)                                                                                    \
  X(NRSearchTopicHandler)                                                                                      \
  X(NRSetBlackListHandler)                                                                                     \
  X(NRSetFeedStatusHandler)                                                                                    \
  X(NRSetHeadUrlHandler)                                                                                       \
  X(NRSetPushMsgHandler)                                                                                       \
  X(NRShieldNullReferHandler)                                                                                  \
  X(NRShieldRemindHandler)                                                                                     \
  X(NRUpdateUserFlagHandler)                                                                                   \
  X(NRUpdateUserInfoHandler)                                                                                   \
  X(NRUpdateUserSettingHandler)                                                                                \
  X(NRUploadCrashLogHandler)                                                                                   \
  X(NRUploadUserLogHandler)                                                                                    \
  X(NRUserRelationsHandler)                                                                                    \
  X(NRVerifyHandler)

// Turns one list entry into a final class with an empty body, so all behaviour comes from
// NRNetworkHandlerBase. The semicolon belongs inside the macro because the entries of the list
// have no separator between them. A handler that needs behaviour of its own has to leave the list:
// its class is then defined elsewhere, and a second definition under the same name would not
// compile here. It also needs its own registration, as the topic picture handlers below have.
#define NR_DECLARE_NETWORK_HANDLER(Name) \
  class Name final : public NRNetworkHandlerBase {};
// Expands to one definition per entry, the first being a class NRBlowMsgHandler derived from the
// base. It has to stand before registerNetworkHandlers, which names these classes as template
// arguments. The classes are at global scope, so their names must not clash with another class of
// the program.
NR_NETWORK_HANDLERS(NR_DECLARE_NETWORK_HANDLER)
#undef NR_DECLARE_NETWORK_HANDLER

int registerNetworkHandlers() {
  // Holds the first code that is not kRegistryOk, and starts as success so that a run without
  // failures returns kRegistryOk.
  int result = pf::core::kRegistryOk;
  // Folds the code of one registration into the result; it captures the result by reference, so
  // the calls below share one outcome.
  auto add = [&result](int rc) {
    // Only the first failure is kept. If the second and fifth registrations fail with different
    // codes, the second one's code is returned and the fifth one's is dropped. The registration
    // itself has already run by then, since it is evaluated as the argument, so a failure never
    // stops the ones after it.
    if (result == pf::core::kRegistryOk) result = rc;
  };
// The stringised name makes the registry key identical to the class name, letter for letter.
// Declaration and registration expand the same list, so an entry cannot be declared and then
// forgotten here. Renaming an entry changes its key too, and code that looks the handler up by the
// old name would no longer find it.
#define NR_REGISTER_NETWORK_HANDLER(Name) add(registerHandlerClass<Name>(#Name));
  NR_NETWORK_HANDLERS(NR_REGISTER_NETWORK_HANDLER)
#undef NR_REGISTER_NETWORK_HANDLER
  add(registerHandlerClass<NRGetTopicPicListHandler>("NRGetTopicPicListHandler"));
  // The topic picture handlers are not in the list, so their keys are typed by hand and have to be
  // kept equal to the class names; the compiler does not notice a difference.
  add(registerHandlerClass<NRGetTopicPicsHandler>("NRGetTopicPicsHandler"));
  // The specialised handlers register themselves as a group and report a single code. It goes
  // through the same fold, so it shows in the result only when everything before it succeeded.
  add(registerSpecialisedHandlers());
  // kRegistryOk means that each step reported success. Another value tells of the first failure
  // but not which class it concerned, and the registrations that succeeded are not taken back.
  return result;
}
