/*
 * Turns requests for song lists, album images and the device library into network commands or
 * library scans, and hands the outcomes to a receiver. Commands go out through MiniNetWorkHelp
 * with this object as a weak delegate, and their replies come back to handleResult, which checks
 * that delegate first. Library scans answer by notification instead, so observe() must have run
 * before a scan's result can reach the receiver. The receiver is looked up anew for each delivery,
 * and with none set the result is dropped.
 */
#include "music/MiniDataProvider.h"

#include "music/CSessionMgr.h"
#include "music/IpodMusicManager.h"
#include "music/MiniCmdBase.h"
#include "music/MiniNetWorkHelp.h"
#include "music/MiniRequestParams.h"
#include "music/MiniUtils.h"
#include "music/MusicDataCacheManager.h"
#include "music/PlayEngine.h"
#include "music/SongInfo.h"
#include "pf/core/NotificationCenter.h"

namespace {
// The holder is allocated once and not freed, so no destructor runs on it at process exit.
// releaseShared() empties it, and the next request for the shared object builds and registers a
// new one.
std::shared_ptr<MiniDataProvider>& sharedRefInMiniDataProvider() {
  static auto* shared = new std::shared_ptr<MiniDataProvider>();
  return *shared;
}

const char* textOrNull(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }
}  // namespace

std::shared_ptr<MiniDataProvider> MiniDataProvider::shareMiniDataProvider() {
  auto& shared = sharedRefInMiniDataProvider();
  if (!shared) {
    shared = std::make_shared<MiniDataProvider>();
    // observe() calls shared_from_this(), which works only once a shared_ptr owns the object, so
    // it cannot move into the constructor.
    shared->observe();
  }
  return shared;
}

void MiniDataProvider::releaseShared() { sharedRefInMiniDataProvider().reset(); }

MiniDataProvider::MiniDataProvider() = default;

MiniDataProvider::~MiniDataProvider() {
  pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(this));
}

void MiniDataProvider::observe() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  // The callbacks hold a weak reference, so the notification center does not keep the provider
  // alive and the destructor can remove the observers.
  std::weak_ptr<MiniDataProvider> weak = shared_from_this();
  center.addObserver(pf::core::ObserverOwner(this), CSessionMgr::kGetSessionNotification,
                     [weak](const pf::core::Notification&) {
                       if (auto self = weak.lock()) self->onGetSession();
                     });
  auto synced = [weak](const pf::core::Notification&) {
    if (auto self = weak.lock()) self->iPodMusicSyncFinish();
  };
  center.addObserver(pf::core::ObserverOwner(this), IpodMusicManager::kSynFinishNotification, synced);
  // A library change is handled like a finished scan. The manager does not touch its list when it
  // posts this, so the receiver gets the songs of the last scan, not fresh ones.
  center.addObserver(pf::core::ObserverOwner(this), IpodMusicManager::kChangedStartNotification, synced);
}

void MiniDataProvider::checkSessionWithJoloNumber(const std::optional<std::string>& number) {
  CSessionMgr::SharedInstance()->requesSessiontForce(nullptr, number);
}

bool MiniDataProvider::isForbidden() const {
  // The session manager always exists once asked for; a fresh one has no refusal.
  return CSessionMgr::SharedInstance()->isForbiddenSession();
}

std::int32_t MiniDataProvider::requestList(std::int32_t type, std::int32_t from, std::int32_t count) {
  MiniListRequestParam range;
  range.start = from;
  // The end is inclusive: from 20 with count 10 asks for 20 to 29.
  range.end = from + count - 1;
  return MiniNetWorkHelp::sendMessage(type, weak_from_this(), &range);
}

std::int32_t MiniDataProvider::requestLightMusicListFromIndex(std::int32_t from, std::int32_t count) {
  return requestList(11, from, count);
}
std::int32_t MiniDataProvider::requestLightMusicList(std::int32_t count) { return requestList(11, 0, count); }
std::int32_t MiniDataProvider::requestHotMusicListFromIndex(std::int32_t from, std::int32_t count) {
  return requestList(13, from, count);
}
std::int32_t MiniDataProvider::requestHotMusicList(std::int32_t count) { return requestList(13, 0, count); }
std::int32_t MiniDataProvider::requestBackgroundMusicListFromIndex(std::int32_t from, std::int32_t count) {
  return requestList(12, from, count);
}
std::int32_t MiniDataProvider::requestBackgroundMusicList(std::int32_t count) { return requestList(12, 0, count); }

std::int32_t MiniDataProvider::requestFavoriteRandomMusicList(const std::optional<std::string>& number,
                                                              std::int32_t reqCount) {
  // The number's text lives for the call; the command copies what it keeps.
  const std::optional<std::string> copy = number;
  MiniFavoriteRequestParam param;
  param.number = textOrNull(copy);
  // The highest index rather than a count: 30 songs are asked for as 29.
  param.maxIndex = static_cast<std::uint32_t>(reqCount - 1);
  return MiniNetWorkHelp::sendMessage(10, weak_from_this(), &param);
}

std::int32_t MiniDataProvider::requestAlbumImage() {
  auto engine = PlayEngine::sharePlayEngine();
  auto item = engine->getPlayItem();
  // Returns 0 without sending anything when the play state is 0 or there is no current song.
  if (engine->getPlayState() == 0 || !item) return 0;
  MiniAlbumRequestParam param;
  // The command numbers song types differently from SongInfo: a device-library song, type 2, is
  // sent as 1, and an unknown type as 0.
  switch (item->musicType) {
    case 0: param.musicTypeCode = 3; break;
    case 1: param.musicTypeCode = 2; break;
    case 2: param.musicTypeCode = 1; break;
    default: param.musicTypeCode = 0; break;
  }
  // These pointers borrow the song's own strings, which the local item keeps alive during the
  // call. A field that is not set is sent as null.
  param.musicId = textOrNull(item->musicId);
  param.songName = textOrNull(item->songName);
  param.singerName = textOrNull(item->singerName);
  param.albumName = textOrNull(item->albumName);
  return MiniNetWorkHelp::sendMessage(14, weak_from_this(), &param);
}

void MiniDataProvider::handleResult(int msgType, int resultCode, const std::shared_ptr<MsgResponseData>& data) {
  auto r = receiver();
  if (!r) return;
  // The cast makes both sides point to the same base subobject, so the addresses can be compared.
  // An expired delegate locks to null and does not match.
  const bool ours = data && data->delegate.lock().get() == static_cast<MiniNetWorkDelegate*>(this);
  if (msgType >= 10 && msgType <= 13) {
    if (!ours) return;
    // Stands in for the list when the payload is of another type, so the receiver still hears the
    // result code.
    static const std::optional<std::vector<std::shared_ptr<MusicItem>>> kNone;
    auto list = std::dynamic_pointer_cast<MiniCmdNormalList>(data->pData);
    r->handleResult(msgType, resultCode, list ? list->getItemArray() : kNone);
  } else if (msgType == 14) {
    if (!ours) return;
    auto album = std::dynamic_pointer_cast<MiniCmdAlbum>(data->pData);
    r->handleAlbum(resultCode, album ? album->musicID : std::nullopt, album ? album->getAlbum() : nullptr);
  }
}

void MiniDataProvider::handleState(int, int state) {
  if (auto r = receiver()) r->handleState(12, state);
}

void MiniDataProvider::onGetSession() { MusicDataCacheManager::getInstance().lastSessionDay = MiniUtils::getCurrentTime(); }

void MiniDataProvider::iPodMusicSyncFinish() {
  if (auto r = receiver()) r->syniPodLibraryResult(IpodMusicManager::shareIpodMusicManager()->iPodMusicArray());
}

void MiniDataProvider::iPodLibarySyncStart() {
  if (auto r = receiver()) r->iTunesConnectDeviceStart();
}

void MiniDataProvider::requestiPodLibrary() {
  auto scanner = IpodMusicManager::shareIpodMusicManager();
  // A library already at hand is delivered before this returns; otherwise a scan starts and its
  // result arrives later through iPodMusicSyncFinish(). Asking again during a scan does not start
  // a second one.
  if (scanner->hasiPodLibrary()) {
    if (auto r = receiver()) r->syniPodLibraryResult(scanner->iPodMusicArray());
    return;
  }
  syniPodLibrary();
}

void MiniDataProvider::syniPodLibrary() { IpodMusicManager::shareIpodMusicManager()->synciPodLibrary(); }
// Clearing does not stop a scan that is under way: its songs are still stored and announced when
// it ends.
void MiniDataProvider::cleariPodLibrary() { IpodMusicManager::shareIpodMusicManager()->cleariPodLibrary(); }
bool MiniDataProvider::isSyncronizingiPod() const { return IpodMusicManager::shareIpodMusicManager()->isSyncronizing(); }
bool MiniDataProvider::hasiPodLibrary() const { return IpodMusicManager::shareIpodMusicManager()->hasiPodLibrary(); }
