#pragma once
// The base of the map's annotation views: the delegate (not retained) that
// hears the taps, clipping of subviews, and the operations each kind
// overrides (the base versions do nothing): building its content for the
// current record, placing itself against the annotation's point, and the
// enlarged showcase of picture messages.

#include <memory>
#include <string>

#include "pf/map/AnnotationView.h"

class NRMapAnnotationProtocol;

class NRMapAnnotationBaseView : public pf::map::AnnotationView {
 public:
  NRMapAnnotationBaseView(std::shared_ptr<pf::map::Annotation> annotation, std::string reuseIdentifier,
                          std::weak_ptr<NRMapAnnotationProtocol> delegate);
  ~NRMapAnnotationBaseView() override;

  std::shared_ptr<NRMapAnnotationProtocol> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NRMapAnnotationProtocol> d) { delegate_ = std::move(d); }

  virtual void setSubViews() {}
  virtual void adjustCenterOffset() {}
  virtual void showFullMsgView() {}
  virtual void hideFullMsgView() {}

  // Whole points not below x.
  static double ceilPoints(double x);

 private:
  std::weak_ptr<NRMapAnnotationProtocol> delegate_;
};
