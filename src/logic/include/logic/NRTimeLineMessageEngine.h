#pragma once
// NRTimeLineMessageEngine: the engine of the unfiltered home timeline. It
// also puts the user's just-posted message at the top of the list: on
// "NotificationForAddForgedMsg" (object: the new message's display record,
// marked as a placeholder) the record is inserted at index 0 of the page
// cache, and a delegate that handles dataSourceNeedReload hears the height
// of the new row, so that the list keeps its visible position.

#include <memory>
#include <string>

#include "logic/NRMessageEngineV2.h"

inline constexpr const char* kNotificationForAddForgedMsg = "NotificationForAddForgedMsg";

class NRTimeLineMessageEngine final : public NRMessageEngineV2 {
 public:
  static std::shared_ptr<NRTimeLineMessageEngine> initWithMsgTypeParam(const MsgTypeParam& param,
                                                                       const std::string& notifyName);

  void forgedMsgNotification(const pf::core::Notification& notification);

  NRTimeLineMessageEngine(const MsgTypeParam& param, std::string notifyName);

 protected:
  void startObserving() override;
};
