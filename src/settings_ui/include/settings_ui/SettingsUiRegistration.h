#pragma once
// Plugs the settings screens into the shell: the root page's background from
// the skin store, the skin chooser behind the operation area's skin button,
// and the application delegate's release of the skin store on every change
// of account. Repeating it is harmless. Main thread.

void registerSettingsUi();
