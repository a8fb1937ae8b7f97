#pragma once
// The photo strip of a profile: the first four picture posts of an account
// as thumbnails over the album button, or a hint when it has none. The
// pictures come from the account's picture-post engine (flag 2) behind the
// logic facade; nothing loads without an account id. A tap on the strip goes
// to the delegate (not retained) as onStaticViewMicroAlbumClicked.
// Main thread only.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "logic/NRBroadcastListManagerProtocol.h"
#include "pf/ui/View.h"

namespace pf::core {
struct Notification;
}
namespace pf::gfx {
class Image;
}
namespace pf::ui {
class Button;
class Control;
class ImageView;
class Label;
}  // namespace pf::ui
class NRDataMsgRecord;
class NRManagerConfig;

// The receiver of a tap on a profile's photo strip.
class NRMicroAlbumDelegate {
 public:
  virtual ~NRMicroAlbumDelegate() = default;
  virtual void onStaticViewMicroAlbumClicked(pf::ui::Control& sender) {}
};

class NRProfileMicroAlbum : public pf::ui::View, public NRBroadcastListManagerReportDelegate {
 public:
  static constexpr double kHeight = 101;
  static constexpr int kSlots = 4;
  static constexpr int kThumbnailSize = 150;

  static std::shared_ptr<NRProfileMicroAlbum> initWithFrame(const pf::gfx::Rect& frame,
                                                            const std::optional<std::string>& accountId,
                                                            const std::shared_ptr<NRMicroAlbumDelegate>& delegate);
  NRProfileMicroAlbum(const pf::gfx::Rect& frame, const std::optional<std::string>& accountId,
                      const std::shared_ptr<NRMicroAlbumDelegate>& delegate);  // use initWithFrame
  ~NRProfileMicroAlbum() override;

  const std::optional<std::string>& accountId() const { return accountId_; }
  void setAccountId(const std::optional<std::string>& accountId) { accountId_ = accountId; }
  // Asks the account's picture posts again (registers with the engine the
  // first time).
  void refreshAlbum();

  void broadcastManagerDidRefreshMsgList(bool hasNext, std::int32_t retCount, const std::string& accountId) override;
  void broadcastManagerDidLoadMsgList(bool, std::int32_t, const NROptString&) override {}
  void broadcastManagerDidFailedLoadList(const std::string&, std::int32_t) override {}

  void setImageThumbnail(int slot, const std::shared_ptr<pf::gfx::Image>& image);

  const std::shared_ptr<pf::ui::Button>& albumButton() const { return albumButton_; }
  const std::shared_ptr<pf::ui::Label>& emptyLabel() const { return labelAlbumEmpty_; }
  const std::shared_ptr<pf::ui::ImageView>& slotBackground(int slot) const { return photoBgView_[slot]; }
  const std::shared_ptr<pf::ui::ImageView>& thumbnail(int slot) const { return photoImgView_[slot]; }
  const std::optional<std::string>& serviceName() const { return serviceName_; }

 private:
  void build();
  std::optional<std::vector<std::shared_ptr<NRDataMsgRecord>>> currentList();
  void loadAlbumThumbnail(int slot, const std::shared_ptr<NRDataMsgRecord>& record);
  void cancelSlot(int slot);
  void imageThumbnailFinish(const pf::core::Notification& n);

  std::weak_ptr<NRMicroAlbumDelegate> delegate_;
  std::optional<std::string> accountId_;
  std::optional<std::string> serviceName_;
  std::shared_ptr<NRManagerConfig> managerConfig_;
  std::shared_ptr<pf::ui::Button> albumButton_;
  std::array<std::shared_ptr<pf::ui::ImageView>, kSlots> photoBgView_;
  std::array<std::shared_ptr<pf::ui::ImageView>, kSlots> photoImgView_;
  std::array<std::optional<std::string>, kSlots> imageThumbnailRequestContext_;
  std::shared_ptr<pf::ui::ImageView> tagView_;
  std::shared_ptr<pf::ui::Label> labelAlbumEmpty_;
};
