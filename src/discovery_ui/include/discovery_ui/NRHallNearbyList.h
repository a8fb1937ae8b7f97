#pragma once
// The list a nearby tab hands to the map screen through the root page: the
// users or the messages the tab shows. The map screen's maker is set by the
// program (setMaker) where the map reads its own list object; without one
// this plain holder goes.

#include <functional>
#include <memory>
#include <vector>

#include "pf/core/Object.h"

class NRDataMsgRecord;
class NRDataSimpleAccount;

class NRHallNearbyList : public pf::core::Object {
 public:
  using Users = std::vector<std::shared_ptr<NRDataSimpleAccount>>;
  using Messages = std::vector<std::shared_ptr<NRDataMsgRecord>>;
  using Maker = std::function<pf::core::ObjectRef(const Users& users, const Messages& messages)>;

  static void setMaker(Maker maker);
  static pf::core::ObjectRef make(const Users& users, const Messages& messages);

  Users users;
  Messages messages;
};
