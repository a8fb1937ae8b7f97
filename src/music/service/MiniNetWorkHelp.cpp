/*
 * Starts an action for each known message type and keeps it alive in one list until it ends. The
 * action removes itself through removeUrlDeg, called by reportAndEnd.
 */
#include "music/MiniNetWorkHelp.h"

#include <algorithm>

#include "music/CActionAlbumImage.h"
#include "music/CActionFavoList.h"
#include "music/CActionNormalList.h"

namespace {
std::int32_t gCounter = 0;
}

MiniNetWorkHelp& MiniNetWorkHelp::SharedInstance() {
  // Never destroyed, so running actions are not torn down during exit.
  static auto* instance = new MiniNetWorkHelp();
  return *instance;
}

std::int32_t MiniNetWorkHelp::messageCounter() { return gCounter; }
void MiniNetWorkHelp::setMessageCounter(std::int32_t value) { gCounter = value; }

// Returns the raised counter, so 4 becomes 5; an unknown type starts nothing and returns the
// counter unchanged. At kCounterLimit the count restarts from 0.
std::int32_t MiniNetWorkHelp::sendMessage(std::int32_t type, std::weak_ptr<MiniNetWorkDelegate> delegate,
                                          const void* requestData) {
  if (gCounter >= kCounterLimit) gCounter = 0;
  std::shared_ptr<CActionBase> action;
  switch (type) {
    case 10:
      action = std::make_shared<CActionFavoList>();
      break;
    case 11:
    case 12:
    case 13:
      action = std::make_shared<CActionNormalList>();
      break;
    case 14:
      action = std::make_shared<CActionAlbumImage>();
      break;
    default:
      return gCounter;
  }
  action->setData(type, type, std::move(delegate), requestData);
  // Listed before it starts, because the action may end and remove itself inside
  // DoAsynchronousRequestNew; the local pointer keeps it alive until that call returns.
  appendUrlDeg(action);
  action->DoAsynchronousRequestNew();
  return ++gCounter;
}

void MiniNetWorkHelp::appendUrlDeg(std::shared_ptr<CActionBase> action) {
  SharedInstance().messages.push_back(std::move(action));
}

void MiniNetWorkHelp::removeUrlDeg(const CActionBase* action) {
  auto& list = SharedInstance().messages;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == action; });
  if (it == list.end()) return;
  // The action may be running this very call: it goes after the list is updated.
  auto keep = std::move(*it);
  list.erase(it);
}
