#pragma once
// Hears the device's proximity changes while a clip plays: near moves the
// sound to the earpiece, far to the loudspeaker (a headset keeps it).

class ProximityChangedObserver {
 public:
  static void registerObserver();
  static void unregisterObserver();
  static void proximityChanged();
  // Set when playback ended near the face: monitoring goes off once far.
  static void setDisableWhenFar(bool disable);
};
