// Registration of the request and response records with the class registry.

#include "pf/core/ClassRegistry.h"
#include "pf/core/PropertyTable.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRTargetAction.h"
#include "protocol/ProtocolRegistration.h"
#include "records/RecordGroups.h"

void keepFirstRegistryError(int& firstError, int rc) {
  if (firstError == 0 && rc != 0) firstError = rc;
}

int registerProtocolRecords() {
  int first = 0;
  keepFirstRegistryError(first, pf::core::registerClass<NRTargetAction>("NRTargetAction"));
  keepFirstRegistryError(first,
                         pf::core::registerClass<NRBaseRequest>("NRBaseRequest", NRBaseRequest::makePropertyTable()));
  keepFirstRegistryError(
      first, pf::core::registerClass<NRBaseResponse>("NRBaseResponse", NRBaseResponse::makePropertyTable()));
  // Bases first: the entry-less group holds a subclass of a message record.
  registerMessageRecords(first);
  registerAccountRecords(first);
  registerDiscoveryRecords(first);
  registerConfigRecords(first);
  registerLocalRecords(first);
  return first;
}
