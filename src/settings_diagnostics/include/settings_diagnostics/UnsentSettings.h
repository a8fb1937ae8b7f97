#pragma once
// Settings the service keeps for the account (the picture watermark, the
// push settings, the hiding of reposts without text): how a change made here
// outlives a send that does not reach the service.
//
// The change is kept at once (with the account's profile, or the push
// settings with the account's settings) and holds on this device; every
// later send of that setting carries it (the one at each start and the one
// when its page opens included) until the service takes it. A send that
// carries it and ends without reaching the service (no connection, a time-
// out, the service paused) tells the user wherever he is then: the
// notification below, whose object is the text key of the tip; the settings
// screens show it as a failed tip. A command the service answered with a
// refusal is not of this kind: the page that asked says so and shows the
// service's value again.

#include <memory>
#include <string>

class NRBaseResponse;

inline constexpr const char* kNotificationServiceSettingNotSaved = "NotificationServiceSettingNotSaved";

namespace unsent_settings {

// Posts kNotificationServiceSettingNotSaved with `textKey`.
void tellNotSaved(const std::string& textKey);

// Whether the service answered the command (took or refused it); false for
// no answer, a transport failure or a failure before the command was read.
bool serviceAnswered(const std::shared_ptr<NRBaseResponse>& response);

}  // namespace unsent_settings
