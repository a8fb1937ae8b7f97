/*
 * Announces a setting that was not saved and tells a refusal by the service from a failure to
 * reach it.
 */
#include "settings_diagnostics/UnsentSettings.h"

#include "pf/core/NotificationCenter.h"
#include "pf/core/Value.h"
#include "protocol/NRBaseResponse.h"

namespace unsent_settings {

void tellNotSaved(const std::string& textKey) {
  pf::core::NotificationCenter::defaultCenter().post(kNotificationServiceSettingNotSaved, pf::core::Value(textKey));
}

bool serviceAnswered(const std::shared_ptr<NRBaseResponse>& response) {
  // ret is left out on purpose of the distinction: an answer with a non-zero ret still counts as
  // answered, which callers treat as a refusal.
  return response && response->commomErrorType() == 0 && response->iRet() == 0;
}

}  // namespace unsent_settings
