// The handler table: command name -> handler class name.

#include <cctype>
#include <string>

#include "protocol/NRHandlerQueue.h"

namespace {

// Every command name the client can queue.
constexpr const char* kCommandNames[] = {
    "getMsgList", "login", "getImage", "verifyCode", "getHotMsg", "getMsgsByThread", "getHotDirectMsg",
    "getHotTopic", "getTopicMsgList", "getHotUser", "knownUser", "getFamousUser", "deleteMsg", "keepMsg",
    "getKeptMsg", "postMsg2", "getAccount", "getUserList", "followUser", "getLatestInfo", "userRelations",
    "getKeptTopicList", "keepTopic", "searchMessage", "searchAccount", "searchTopic", "setPushMsg",
    "loadLocalData", "checkForUpDate", "getBannerInfoById", "getPrivateMsgList", "getJoloLiveKey",
    "uploadUserLog", "uploadCrashLog", "deletePriMsg", "getGroupList", "updateUserInfo", "uploadPic",
    "keepSearchRecord", "getSearchRecord", "setBlackList", "getAroundMsgList", "getMsgListOfWall",
    "HMTMobileVerify", "HMTMobileCheckVerify", "HMTRegister", "getWallList", "HMTResetPassword", "getInitInfo",
    "postMsg", "getChannelList", "getChannelMsgList", "getSurroundingUserList", "getPushMsg", "removeLocation",
    "getPOIList", "uploadAudio", "getAudio", "setHeadUrl", "getHistoryHeadUrl", "praiseSomeone", "delHeadUrl",
    "forbidChat", "getMsgInfo", "getBannerSetInfoById", "deleteChatMsg", "getFeedStatus", "setFeedStatus",
    "postChatMsg", "informSomething", "getWQList", "getWQInf", "getWQMsgAmount", "getWQUsrList", "getWQCount",
    "getWQMsgList", "getCfgLatestInfo", "getTopicPics", "getTopicPicList", "getVylCfgInfo", "vylStatReport2",
    "shieldNullRefer", "shieldRemind", "updateUserSetting", "updateUserFlag", "blowMsg",
};

// Commands whose handler class does not follow the naming rule.
// "NRLoadLocalDataHandler" names no class: such a request gets no handler.
constexpr std::pair<const char*, const char*> kExceptions[] = {
    {"verifyCode", "NRVerifyHandler"},
    {"getWQUsrList", "NRGetWQUserListHandler"},
    {"loadLocalData", "NRLoadLocalDataHandler"},
};

// Upper-cases only the first letter of the command and puts it between "NR" and "Handler", so
// "getMsgList" gives "NRGetMsgListHandler", while "HMTRegister", already a capital, gives
// "NRHMTRegisterHandler".
std::string ruleName(std::string_view command) {
  std::string name = "NR";
  name += command;
  // Index 2 is the command's first letter, just after the two-character prefix. The cast to
  // unsigned char is needed because std::toupper is undefined for negative char values.
  name[2] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[2])));
  name += "Handler";
  return name;
}

NRHandlerQueue::HandlerTable build() {
  NRHandlerQueue::HandlerTable table;
  // A name listed twice does no harm: emplace keeps the entry already there, and the rule would
  // give the same value.
  for (const char* command : kCommandNames) table.emplace(command, ruleName(command));
  // Must come after the rule pass, because assignment replaces the derived name: "verifyCode" goes
  // from "NRVerifyCodeHandler" to "NRVerifyHandler". In the reverse order emplace would still keep
  // the exceptions, but a plain assignment above would undo them.
  for (const auto& [command, handler] : kExceptions) table[command] = handler;
  return table;
}

}  // namespace

// Built on the first call, once even when several threads arrive together, and never changed
// afterwards. Queues keep a pointer to it, so it has to stay a static object.
const NRHandlerQueue::HandlerTable& NRHandlerQueue::handlerTable() {
  static const HandlerTable table = build();
  return table;
}
