#pragma once
// The facade through which a client of the music library asks for lists,
// favourites and album pictures, checks the session and reads the device's
// music library. One shared instance, main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/MsgResponseData.h"
#include "music/PlayList.h"

class MusicItem;
namespace pf::gfx {
class Image;
}

// What the provider hands to its result receiver.
class MiniDataProviderDelegate {
 public:
  virtual ~MiniDataProviderDelegate() = default;
  virtual void handleResult(std::int32_t msgType, std::int32_t respCode,
                            const std::optional<std::vector<std::shared_ptr<MusicItem>>>& items) {}
  virtual void handleAlbum(std::int32_t respCode, const std::optional<std::string>& musicId,
                           const std::shared_ptr<pf::gfx::Image>& picture) {}
  virtual void handleState(std::int32_t msgType, std::int32_t state) {}
  virtual void syniPodLibraryResult(const std::optional<SongArray>& songs) {}
  virtual void iTunesConnectDeviceStart() {}
};

class MiniDataProvider : public MiniNetWorkDelegate, public std::enable_shared_from_this<MiniDataProvider> {
 public:
  static std::shared_ptr<MiniDataProvider> shareMiniDataProvider();
  // Drops the shared instance (tests); the next use makes a new one.
  static void releaseShared();
  MiniDataProvider();
  ~MiniDataProvider() override;

  void setDataCallBackReceiver(std::weak_ptr<MiniDataProviderDelegate> receiver) { receiverDelgate = std::move(receiver); }

  void checkSessionWithJoloNumber(const std::optional<std::string>& number);
  bool isForbidden() const;

  std::int32_t requestLightMusicListFromIndex(std::int32_t from, std::int32_t count);
  std::int32_t requestLightMusicList(std::int32_t count);
  std::int32_t requestHotMusicListFromIndex(std::int32_t from, std::int32_t count);
  std::int32_t requestHotMusicList(std::int32_t count);
  std::int32_t requestBackgroundMusicListFromIndex(std::int32_t from, std::int32_t count);
  std::int32_t requestBackgroundMusicList(std::int32_t count);
  std::int32_t requestFavoriteRandomMusicList(const std::optional<std::string>& number, std::int32_t reqCount);
  // 0 without sending when nothing plays.
  std::int32_t requestAlbumImage();

  void handleResult(int msgType, int resultCode, const std::shared_ptr<MsgResponseData>& data) override;
  void handleState(int msgType, int state) override;

  void onGetSession();
  void iPodMusicSyncFinish();
  void iPodLibarySyncStart();
  void requestiPodLibrary();
  void syniPodLibrary();
  void cleariPodLibrary();
  bool isSyncronizingiPod() const;
  bool hasiPodLibrary() const;

 private:
  void observe();
  std::int32_t requestList(std::int32_t type, std::int32_t from, std::int32_t count);
  std::shared_ptr<MiniDataProviderDelegate> receiver() const { return receiverDelgate.lock(); }

  std::weak_ptr<MiniDataProviderDelegate> receiverDelgate;
};
