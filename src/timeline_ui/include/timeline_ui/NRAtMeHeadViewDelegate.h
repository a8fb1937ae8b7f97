#pragma once
// What the @-me page's tab strip reports: the tab tapped (0 all mentions,
// 1 mentions by followed accounts, 2 mentions by verified accounts).

class NRAtMeHeadViewDelegate {
 public:
  virtual ~NRAtMeHeadViewDelegate();
  virtual void HeadButtonDidClick(int tab) {}
};
