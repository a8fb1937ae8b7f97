#pragma once
// The user's new face, taken by the service (the profile editor's save, the
// own page head's face change), reaches every list and header that keeps a
// copy of the account: the timeline caches, the micro-group lists, the lists
// with records of their own and the account lists (which hear
// kNotificationForAccountFaceSaved). Once all took it,
// kNotificationForCachedAccountFaceChanged is posted once, so each screen
// shown fetches the face again one time. Main thread.

#include <string>

#include "foundation/DataModel.h"

namespace nrprofile {

void spreadOwnFace(const std::string& accountId, const NROptString& faceUrl);

}  // namespace nrprofile
