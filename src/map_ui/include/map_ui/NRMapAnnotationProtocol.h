/*
 * Carries taps on map annotations to whoever handles them. NRMapAnnotationBaseView keeps its
 * delegate as a weak_ptr, so its delegate() can return null and has to be checked before a report
 * is made. The record, account and image types are only passed by shared_ptr, which is why forward
 * declarations are enough here.
 */
#pragma once
// What the map's annotation views report to the map screen, always with the
// annotation they show. Every operation has an empty default.

#include <memory>
#include <optional>
#include <string>

namespace pf::gfx {
class Image;
}
namespace pf::map {
class Annotation;
}
class NRDataMsgRecord;
class NRDataSimpleAccount;

class NRMapAnnotationProtocol {
 public:
  using AnnotationRef = std::shared_ptr<pf::map::Annotation>;
  virtual ~NRMapAnnotationProtocol();
  virtual void msgRecordClicked(const std::shared_ptr<NRDataMsgRecord>& record, const AnnotationRef& annotation) {}
  virtual void accountClicked(const std::shared_ptr<NRDataSimpleAccount>& account, const AnnotationRef& annotation) {}
  virtual void picTweetClicked(const std::shared_ptr<NRDataMsgRecord>& record, const AnnotationRef& annotation) {}
  virtual void dismissAnnotationView(const AnnotationRef& annotation) {}
  // Taps inside the hot-spot card's message body.
  virtual void videoClicked(const std::optional<std::string>& url, const AnnotationRef& annotation) {}
  virtual void imageClicked(const std::optional<std::string>& url, const std::shared_ptr<const pf::gfx::Image>& defaultImage,
                            const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord, const AnnotationRef& annotation) {}
  virtual void urlClicked(const std::optional<std::string>& url, const AnnotationRef& annotation) {}
  virtual void topicClicked(const std::optional<std::string>& topic, const std::shared_ptr<NRDataMsgRecord>& hotSpotRecord,
                            const AnnotationRef& annotation) {}
  // Overloads the accountClicked above for callers that have an id and nickname instead of an
  // account object; either may be absent. Overriding just one overload hides the other in calls
  // made through the derived type.
  virtual void accountClicked(const std::optional<std::string>& accountId, const std::optional<std::string>& nickname,
                              const AnnotationRef& annotation) {}
};
