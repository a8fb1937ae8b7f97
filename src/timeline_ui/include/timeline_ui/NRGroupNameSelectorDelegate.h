#pragma once
// Told which row of the group chooser was chosen.

#include <memory>

class NRGroupNameViewController;

class NRGroupNameSelectorDelegate {
 public:
  virtual ~NRGroupNameSelectorDelegate();
  virtual void groupViewController(NRGroupNameViewController& chooser, int groupListViewselectedNumber) = 0;
};
