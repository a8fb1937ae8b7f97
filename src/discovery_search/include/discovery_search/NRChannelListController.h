#pragma once
// NRChannelListController: the keeper of the picture-blog channel list
// (content type 4 of the facade's channel-list manager). It remembers, per
// account, the ids of the channels the user has seen (stored when the
// picture-blog page opens) and announces when the server's list holds a
// channel that is not among them, so the operation area can mark its
// picture-blog entry. One shared instance for the whole process. Main thread
// only.

#include <memory>

#include "logic/NRChannelListManagerProtocol.h"
#include "pf/core/Object.h"

// Posted by the picture-blog page when it opens (no object): the channels now
// held count as seen.
inline constexpr const char* kNotificationForPictureBlogChannelListCleared = "NotificationForPictureBlogChannelListCleared";
// Posted by the keeper (object: the keeper) when the complete list holds a
// channel that was not seen.
inline constexpr const char* kNotificationForPictureBlogChannelListChanged = "NotificationForPictureBlogChannelListChanged";
// The per-account settings key of the seen channel ids (an array of integers).
inline constexpr const char* kPictureBlogChannelListKey = "pictureBlogChannelList";

class NRChannelListController : public pf::core::Object, public NRChannelListManagerReportDelegate {
 public:
  // The channel-list content type of the picture blog.
  static constexpr std::uint8_t kContentType = 4;

  // Made on first use: it then observes the picture-blog page's opening and
  // joins the delegates of the facade's channel list of content type 4.
  static std::shared_ptr<NRChannelListController> shareInstance();
  // Replaces the shared instance (tests); null makes the next call create one.
  static std::shared_ptr<NRChannelListController> setSharedInstance(std::shared_ptr<NRChannelListController> controller);

  NRChannelListController();
  ~NRChannelListController() override;
  NRChannelListController(const NRChannelListController&) = delete;
  NRChannelListController& operator=(const NRChannelListController&) = delete;

  // Asks the server for the list from its first page.
  void queryChannelList();
  // Asks again when the last query failed (the service was away) and none
  // runs: the hall and its channel panel call it when they reload.
  void queryChannelListIfFailed();
  bool lastQueryFailed() const { return lastQueryFailed_; }
  // Stores the ids of the channels now held, in order, as the seen ones.
  void saveChannelList();

  void ChannelListManagerDidLoadFirstPage(std::int32_t count) override;
  void ChannelListManagerDidLoadNextPage(std::int32_t count) override;
  void ChannelListManagerDidGetTotalList(std::int32_t count) override;
  void ChannelListManagerFailedToLoadList() override;

 private:
  // Observes the page's opening and registers with the channel list.
  void start(const std::shared_ptr<NRChannelListController>& self);

  bool querying_ = false;
  bool lastQueryFailed_ = false;
};
