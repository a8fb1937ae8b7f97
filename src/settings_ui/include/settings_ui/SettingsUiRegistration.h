#pragma once
// Plugs the settings screens into the shell: the root page's background from
// the skin store, the skin chooser behind the operation area's skin button,
// the application delegate's release of the skin store on every change of
// account, and (unless one is installed) the device token each push
// registration answers with, so that saved push settings are sent.
// Repeating it is harmless. Main thread.

void registerSettingsUi();
