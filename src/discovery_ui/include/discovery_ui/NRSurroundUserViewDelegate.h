#pragma once
// What a nearby-user tile tells its row, and the row its owner. Every
// operation is optional; answers() says which ones a receiver takes.

#include <cstdint>

class NRBaseSurroundUserView;

class NRSurroundUserViewDelegate {
 public:
  enum Operation : std::uint32_t {
    kSelected = 1u << 0,
    kDeselected = 1u << 1,
    kClicked = 1u << 2,
    kCancelClicked = 1u << 3,
  };
  virtual ~NRSurroundUserViewDelegate();
  virtual std::uint32_t answeredSurroundOperations() const { return 0; }
  bool answers(Operation op) const { return (answeredSurroundOperations() & op) != 0; }
  virtual void didSurroundingUserSelected(NRBaseSurroundUserView& tile) {}
  virtual void didSurroundingUserDeselected(NRBaseSurroundUserView& tile) {}
  virtual void didSurroundingUserClicked(NRBaseSurroundUserView& tile) {}
  virtual void didSurroundingUserCancelClicked(NRBaseSurroundUserView& tile) {}
};
