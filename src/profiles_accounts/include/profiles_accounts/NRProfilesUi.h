#pragma once
// Plugs the profile screens into the shell: the own profile page as the left
// side's page type 1 and another user's profile as the right panel's
// detail page of that kind, and the account management page as the settings
// screen's account page (NRScreenKind::AccountManage). The program and the tests call it after the shell's own
// start-up registrations. Main thread only.

void registerProfilesUi();
