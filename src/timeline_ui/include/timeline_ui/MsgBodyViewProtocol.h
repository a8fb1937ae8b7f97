#pragma once
// Receives the whole-body tap of a referenced message's body (the message
// rows adopt it). The sender is passed and ignored by receivers.

#include <memory>

namespace pf::ui {
class View;
}

class MsgBodyViewProtocol {
 public:
  virtual ~MsgBodyViewProtocol();
  virtual void refMsgButtonClicked(const std::shared_ptr<pf::ui::View>& sender) {}
};
