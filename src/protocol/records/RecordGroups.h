#pragma once
// Registration of the records of each group of ProtocolCommands.def, in the
// order of the groups. Each keeps the first registry error in `firstError`.

void keepFirstRegistryError(int& firstError, int rc);

void registerMessageRecords(int& firstError);
void registerAccountRecords(int& firstError);
void registerDiscoveryRecords(int& firstError);
void registerConfigRecords(int& firstError);
void registerLocalRecords(int& firstError);
