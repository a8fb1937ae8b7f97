#pragma once
// What the account management and settings screens ask of the application
// delegate: log the current account out, or switch to another account of
// the device's list (a row of NRConfig::createAllLoginUsers as the screen
// shows it).

class YLAccountControlProtocol {
 public:
  virtual ~YLAccountControlProtocol() = default;
  virtual void accountControlShouldLogOutAccount() = 0;
  virtual void accountControlShouldChangeToAccount(long index) {}
};
