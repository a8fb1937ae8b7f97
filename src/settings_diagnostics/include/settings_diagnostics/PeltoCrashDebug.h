#pragma once
// Turns every notification posted on the default centre into one line of
// the crash report's attached logs: "postNotification Name [<name>]".

class PeltoCrashDebug {
 public:
  // Installs the hook (once; a later call changes nothing). Earlier hooks
  // keep running after it.
  static void hijack();
};
