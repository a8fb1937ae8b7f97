#pragma once
// Registers every handler of this library that sends its command through the
// HTTP transport under its class name, so that the handler queue finds them
// for their commands: the plain ones (NRNetworkHandlerBase and nothing more),
// the two topic-picture handlers and the specialised handlers
// (registerSpecialisedHandlers(), NRSpecialisedHandlers.h). Call once at
// start-up, after registerProtocolRecords(); calling again is harmless.
// Returns 0, or the first registry error.

int registerNetworkHandlers();
