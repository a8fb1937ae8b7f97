#pragma once
// What the paper plane reports to the map screen: pressed, let go, and a
// flick with its duration in milliseconds and its length in points. Every
// operation has an empty default.

class NRMapAircraftTouchDelegate {
 public:
  virtual ~NRMapAircraftTouchDelegate();
  virtual void aircraftTouchBegin() {}
  virtual void aircraftTouchEnd() {}
  virtual void aircraftSwipeRecognized(int duration, int strength) {}
};
