/*
 * Keeps on/off push choices as bits of one integer in the logic service; a switch carries its bit
 * as its tag.
 */
#include "settings_ui/NRPushValueBits.h"

#include <string>

#include "logic_facade/NRLogicService.h"
#include "pf/ui/Switch.h"

namespace {
const std::string kPushValueKey = "pushValue";
}

bool NRPushValueBits::isOn(std::int32_t bit) {
  return (NRLogicService::shareService()->getPushConfigValueWithKey(kPushValueKey) & bit) != 0;
}

void NRPushValueBits::setOn(std::int32_t bits, bool on) {
  auto logic = NRLogicService::shareService();
  const std::int32_t value = logic->getPushConfigValueWithKey(kPushValueKey);
  // Other bits stay as they were: clearing 8 in 13 stores 5, setting it again gives 13.
  logic->setPushConfigValueWithKey(kPushValueKey, on ? (value | bits) : (value & ~bits));
}

void NRPushValueBits::switchChanged(pf::ui::Control& sender) {
  if (auto* switcher = dynamic_cast<pf::ui::Switch*>(&sender))
    setOn(static_cast<std::int32_t>(switcher->tag()), switcher->isOn());
}
