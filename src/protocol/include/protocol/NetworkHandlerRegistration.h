#pragma once
// Registers the handlers of this library that send their command through the
// HTTP transport (NRNetworkHandlerBase and its subclasses) under their class
// names, so that the handler queue finds them for their commands. Call once
// at start-up, after registerProtocolRecords(); calling again is harmless.
// Returns 0, or the first registry error.

int registerNetworkHandlers();
