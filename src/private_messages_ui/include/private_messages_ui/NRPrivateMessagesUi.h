#pragma once
// Plugs the private-message screens into the shell: the left side's page
// type 4 (the conversation list), the right panel's conversation page and
// the editor's receiver picker. The program and the tests call it after the
// shell's own start-up registrations. Main thread only.

void registerPrivateMessagesUi();
