#pragma once
// Registers the request and response records (and their bases) with the class
// registry, each with its property table, so that the command coder can create
// them by class name and fill them by key-value access. Call once at start-up;
// calling again is harmless. Returns 0, or the first registry error.

int registerProtocolRecords();
