#pragma once
// Told when the music request queue's first connection starts and its last
// one stops (the queue's indicator delegate), and the receivers that the
// process-wide registry forwards these events to.

class MiniNetworkIndicatorDelegate {
 public:
  virtual ~MiniNetworkIndicatorDelegate() = default;
  virtual void connectionStarted() {}
  virtual void connectionStopped() {}
};

class MiniNetworkIndicatorReceiver {
 public:
  virtual ~MiniNetworkIndicatorReceiver() = default;
  virtual void miniNetworkRequestStarted() {}
  virtual void miniNetworkRequestStopped() {}
};
