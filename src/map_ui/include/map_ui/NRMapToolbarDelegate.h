#pragma once
// What the map's toolbar and side buttons report to the map screen. Every
// operation has an empty default.

class NRMapToolbarDelegate {
 public:
  virtual ~NRMapToolbarDelegate();
  virtual void annotationTypeChanged(int type) {}
  virtual void tweetTypeChanged(int type) {}
  virtual void genderTypeChanged(int type) {}
  virtual void filterBtnClicked() {}
  virtual void refreshBtnClicked() {}
  virtual void relocateBtnClicked() {}
  virtual void removeUserLocation() {}
};
