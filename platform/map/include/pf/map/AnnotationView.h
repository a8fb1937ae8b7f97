#pragma once
// The view that shows one annotation on the map. The map places it so that
// its centre, moved by centerOffset, lies on the annotation's point.

#include <memory>
#include <string>

#include "pf/ui/View.h"

namespace pf::map {

class Annotation;

class AnnotationView : public pf::ui::View {
 public:
  AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);
  ~AnnotationView() override;

  const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
  void setAnnotation(std::shared_ptr<Annotation> annotation) { annotation_ = std::move(annotation); }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  pf::gfx::Point centerOffset() const { return centerOffset_; }
  void setCenterOffset(pf::gfx::Point offset) { centerOffset_ = offset; }

 private:
  std::shared_ptr<Annotation> annotation_;
  std::string reuseIdentifier_;
  pf::gfx::Point centerOffset_;
};

}  // namespace pf::map
