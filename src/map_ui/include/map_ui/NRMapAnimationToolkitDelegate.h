#pragma once
// What the trip's animation toolkit reports to the map screen: the step that
// just finished (progress), then the step that runs afterwards (finished).
// Every operation has an empty default.

class NRMapAnimationToolkitDelegate {
 public:
  virtual ~NRMapAnimationToolkitDelegate();
  virtual void animationProgress(int step) {}
  virtual void animationFinished(int step) {}
};
