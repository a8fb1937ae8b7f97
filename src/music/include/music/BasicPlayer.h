#pragma once
// The player protocol of the music library, its base class and the public
// play states and events. A player reports events to its delegate, which it
// does not retain (the facade hands it the play engine).

#include <cstdint>
#include <memory>
#include <mutex>

#include "pf/core/Object.h"
#include "pf/core/Value.h"

// Public play states (getState).
enum : std::int32_t {
  kPlayStateNone = 0,
  kPlayStateReady = 1,
  kPlayStateStopped = 2,
  kPlayStatePlaying = 3,
  kPlayStatePaused = 4,
  kPlayStateStarting = 5,
  kPlayStateBuffering = 6,
  kPlayStateFailed = 7,
};

// Play events (notifyEvent): finished (no info), error (info: a text for the
// user), state changed (no info).
enum : std::int32_t {
  kPlayEventFinished = 0,
  kPlayEventError = 1,
  kPlayEventStateChanged = 2,
};

class JoloPlayerDelegate {
 public:
  virtual ~JoloPlayerDelegate();
  // May be called on any of the player's threads.
  virtual void notifyEvent(std::int32_t event, const pf::core::Value& info) = 0;
};

class JoloPlayerProtocol {
 public:
  virtual ~JoloPlayerProtocol();
  virtual bool onPrepare() = 0;
  virtual void onPlay() = 0;
  virtual void onPause() = 0;
  virtual void onResume() = 0;
  virtual void onStop() = 0;
  virtual void onClose() = 0;
  virtual double getDuration() = 0;
  virtual double getCurrTime() = 0;
  virtual double seek(double seconds) = 0;
  virtual double getBufferLen() = 0;
  virtual double getTotalLen() = 0;
  virtual bool isPlaying() = 0;
  virtual std::int32_t getState() = 0;
};

class BasicPlayer : public pf::core::Object, public JoloPlayerProtocol {
 public:
  bool onPrepare() override { return false; }
  void onPlay() override {}
  void onPause() override {}
  void onResume() override {}
  void onStop() override {}
  void onClose() override {}
  double getDuration() override { return 0; }
  double getCurrTime() override { return 0; }
  double seek(double) override { return 0; }
  double getBufferLen() override { return 0; }
  double getTotalLen() override { return 0; }
  // States 3, 5 and 6.
  bool isPlaying() override;
  std::int32_t getState() override;

  // Stores a different state and reports event 2; the same state reports nothing.
  virtual void setState(std::int32_t state);
  // Passes the event to the delegate, when one is set.
  void postPlayEvent(std::int32_t event, const pf::core::Value& info = pf::core::Value());

  std::shared_ptr<JoloPlayerDelegate> playerDelegate() const;
  void setPlayerDelegate(std::weak_ptr<JoloPlayerDelegate> delegate);

 protected:
  std::int32_t playState_ = kPlayStateNone;
  mutable std::mutex stateMutex_;

 private:
  mutable std::mutex delegateMutex_;
  std::weak_ptr<JoloPlayerDelegate> delegate_;
};
