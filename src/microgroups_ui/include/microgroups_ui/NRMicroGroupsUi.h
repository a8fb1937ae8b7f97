#pragma once
// Plugs the micro-group screen into the shell: the root page's micro-group
// button (NRScreenKind::MicroGroupRoot) opens NRMicroGroupRootViewController.
void registerMicroGroupsUi();
