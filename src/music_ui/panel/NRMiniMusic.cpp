/*
 * Controls playback and the music panel together: button taps, touches and shell calls arrive as
 * method calls, go to the shared PlayEngine, and come back as notifications that set the hint,
 * buttons and progress. playMusic checks the session flag, picks the message's audio, settles the
 * address and hands a one-song list to the engine. A repeating timer copies the play position to
 * the bar, and a delayed call keyed by this object folds the panel back or moves it behind the
 * page. Callbacks hold the controller weakly, so they don't keep it alive.
 */
#include "music_ui/NRMiniMusic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "foundation/MessageAttachments.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "music/CSessionMgr.h"
#include "music/MiniDataProvider.h"
#include "music/PlayEngine.h"
#include "music/SongInfo.h"
#include "music_ui/NRMiniMusicDeleGate.h"
#include "pf/core/Bundle.h"
#include "pf/core/DelayedCall.h"
#include "pf/core/NotificationCenter.h"
#include "pf/core/Timer.h"
#include "pf/ui/AlertView.h"
#include "pf/ui/Application.h"

const char* const NRMiniMusic::kForbiddenMessage =
    "非常抱歉，由于版权限制，我们暂时不能为中国大陆以外的Jolo音乐用户提供在线服务。非常感谢您的理解。\n\n"
    "We are deeply sorry to say that due to licensing constraints, we do not provide online music service for "
    "listeners located outside of Mainland China. We greatly appreciate your understanding. ";

namespace {

std::shared_ptr<NRMiniMusic>& sharedRef() {
  // The pointer is allocated and never deleted, so the controller isn't destroyed during static
  // teardown at exit; releaseSharedInstance drops it earlier.
  static auto* shared = new std::shared_ptr<NRMiniMusic>();
  return *shared;
}

// The localized text of a key; empty when the table has none.
std::string localized(const char* key) {
  std::string text = pf::core::Bundle::mainBundle()->localizedStringForKey(key);
  return text == key ? std::string() : text;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Keeps empty parts and returns at least one: "a//b" gives "a", "" and "b". Callers may therefore
// read index 0 unchecked.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The leading integer of a text, as an integer reading of it would take it
// (blanks, a sign, digits; 0 when there are none), held within 64 bits.
long long leadingInteger(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    // At most 10^17 passes this test, so the next step yields at most 10^18 + 9, which fits in 64
    // bits and leaves room for the offset transformURL adds.
    if (v > 100'000'000'000'000'000LL) break;
    v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}

bool isWebAddress(const std::string& url) {
  auto starts = [&](std::string_view p) { return url.size() >= p.size() && equalsNoCase(url.substr(0, p.size()), p); };
  return starts("http://") || starts("https://");
}

}  // namespace

std::shared_ptr<NRMiniMusic> NRMiniMusic::sharedInstance() {
  auto& shared = sharedRef();
  if (!shared) {
    shared = std::make_shared<NRMiniMusic>();
    // build needs shared_from_this, which works only once a shared_ptr owns the object, so it
    // can't run in the constructor. The pointer is stored first, so a nested sharedInstance call
    // finds this object instead of making another.
    shared->build();
  }
  return shared;
}

void NRMiniMusic::releaseSharedInstance() { sharedRef().reset(); }

std::shared_ptr<NRMiniMusic> NRMiniMusic::existingInstance() { return sharedRef(); }

NRMiniMusic::NRMiniMusic() = default;

NRMiniMusic::~NRMiniMusic() {
  if (musicPanel_) musicPanel_->removeFromSuperview();
  if (panelView_) panelView_->stopTimer();
  stopProgressTimer();
  // Observers and delayed calls are registered under this object's address, so they are removed
  // before that address can be reused.
  pf::core::NotificationCenter::defaultCenter().removeObserver(pf::core::ObserverOwner(this));
  cancelFoldBack();
}

std::shared_ptr<NRMiniMusic> NRMiniMusic::self() { return std::static_pointer_cast<NRMiniMusic>(shared_from_this()); }

void NRMiniMusic::build() {
  const int orientation = pf::ui::Application::sharedApplication().statusBarOrientation();
  std::weak_ptr<NRMiniMusic> weak = self();
  // The panel's buttons keep these closures and the controller keeps the panel, so a strong
  // capture would form a cycle.
  auto call = [weak](void (NRMiniMusic::*method)()) {
    return [weak, method] {
      if (auto s = weak.lock()) ((*s).*method)();
    };
  };
  panelView_ = NRPanelView::create(pf::gfx::Rect(0, 0, 544, 51), orientation);
  panelView_->setPlayOrPauseState(false);
  panelView_->addPlayButtonTarget(call(&NRMiniMusic::playOrPauseMusic));
  panelView_->addPauseButtonTarget(call(&NRMiniMusic::playOrPauseMusic));
  panelView_->addHideButtonTarget(call(&NRMiniMusic::hideMusicPanel));
  panelView_->addPlayBarTispButtonTarget(call(&NRMiniMusic::ontouchesEnded));
  panelView_->setPanelViewDeleGate(std::static_pointer_cast<NRPanelViewDeleGate>(self()));
  musicPanel_ = NRMusicPanel::initPanel();
  musicPanel_->addIconButtonTarget(call(&NRMiniMusic::showMainPanel));
  musicPanel_->addMusicView(panelView_);
  musicPanel_->setMusicPanelDeleGate(std::static_pointer_cast<NRMusicPanelDeleGate>(self()));
  MiniDataProvider::shareMiniDataProvider()->checkSessionWithJoloNumber(NRConfig::uinOfCurrentUser());
  panelView_->setAlbum();
  observe();
}

void NRMiniMusic::observe() {
  auto& center = pf::core::NotificationCenter::defaultCenter();
  std::weak_ptr<NRMiniMusic> weak = self();
  using N = const pf::core::Notification&;
  struct Handlers {
    static void itemChanged(NRMiniMusic& m, N n) {
      m.setHint(getPlayInfo(n.object.objectAs<SongInfo>()));
    }
  };
  center.addObserver(pf::core::ObserverOwner(this), PlayEngine::kPlayItemChanged, [weak](N n) {
    if (auto s = weak.lock()) Handlers::itemChanged(*s, n);
  });
  center.addObserver(pf::core::ObserverOwner(this), PlayEngine::kPlayStateChanged, [weak](N) {
    if (auto s = weak.lock()) s->onPlayStateChanged();
  });
  center.addObserver(pf::core::ObserverOwner(this), PlayEngine::kPlayError, [weak](N) {
    if (auto s = weak.lock()) {
      s->setHint(localized("play_data_error_text"));
      s->setPlayOrPauseState(false);
    }
  });
  center.addObserver(pf::core::ObserverOwner(this), PlayEngine::kPlayListPlayFinish, [](N) {});
  center.addObserver(pf::core::ObserverOwner(this), CSessionMgr::kGetSessionNotification, [weak](N) {
    if (auto s = weak.lock()) s->onForbiddenIP();
  });
}

// ---- playing ----

void NRMiniMusic::playMusic(const std::shared_ptr<SongInfo>& song, const std::shared_ptr<NRDataMsgRecord>& msgRecord) {
  // Serves the early returns below, after which the panel still folds back; on success
  // showMainPanel cancels this call and schedules a new one.
  scheduleFoldBack(false);
  MiniDataProvider::shareMiniDataProvider()->checkSessionWithJoloNumber(NRConfig::uinOfCurrentUser());
  // The flag holds the last answer that onForbiddenIP received, not necessarily that of the check
  // just requested.
  if (isForbiddenIP_) {
    showForbiddenAlert();
    return;
  }
  if (!song) return;
  std::shared_ptr<NRDataAudio> audio;
  if (msgRecord) {
    // The message's own audio wins; the quoted message's is used only when the own one is absent
    // or has no address. The record supplies the source and permits playing, while the address
    // played is song->url.
    auto own = msgRecord->audio();
    if (own && own->url()) {
      audio = own;
    } else if (auto ref = msgRecord->refMsgRecord()) {
      auto quoted = ref->audio();
      if (quoted && quoted->url()) audio = quoted;
    }
  }
  if (!audio) {
    setHint(localized("play_data_error_text"));
    return;
  }
  // Source 3 must already be an mp3 address and is played unchanged. For other sources, an address
  // that transformURL can't rewrite is tried as it is.
  if (audio->musicSourceId() == 3) {
    if (!isMp3(song->url)) {
      setHint(localized("play_data_error_text"));
      return;
    }
  } else if (auto rewritten = transformURL(song->url)) {
    song->url = rewritten;
  }
  // Only web addresses are played.
  if (!song->url || !isWebAddress(*song->url)) {
    setHint(localized("play_data_error_text"));
    return;
  }
  auto engine = PlayEngine::sharePlayEngine();
  SongArray one{song};
  engine->setPlayList(&one, 1);
  msgRecord_ = msgRecord;
  // Runs before play, so an engine still in state 0, 1 or 2 brings up the idle hint and logo;
  // setPlayOrPauseState below replaces the logo with the pause button.
  showMainPanel();
  engine->play();
  setPlayOrPauseState(true);
  engine->setPlayMode(0);
  restartProgressTimer();
}

bool NRMiniMusic::isMp3(const std::optional<std::string>& url) {
  if (!url || url->size() < 4) return false;
  // The three characters before "&buid" count as the ending: in "x.mp3&buid=1" the marker is at 5,
  // so characters 2 to 4 give "mp3".
  const std::size_t at = url->find("&buid");
  if (at == std::string::npos) return equalsNoCase(std::string_view(*url).substr(url->size() - 3), "mp3");
  if (at < 3) return false;
  return equalsNoCase(std::string_view(*url).substr(at - 3, 3), "mp3");
}

// Derives an mp3 address from the first host label and the first path part. With label "ws12" and
// path "345.wma", the digits 12 become 22 and 345 becomes 18000345, so the result has label "ws22"
// and path "18000345.mp3". An mp3 address comes back unchanged; no value means the caller keeps
// what it had.
std::optional<std::string> NRMiniMusic::transformURL(const std::optional<std::string>& url) {
  if (!url || url->size() < 4) return std::nullopt;
  if (equalsNoCase(std::string_view(*url).substr(url->size() - 3), "mp3")) return url;
  static constexpr std::string_view kHttp = "http://";
  // Only plain http addresses are rewritten.
  if (url->compare(0, kHttp.size(), kHttp) != 0) return std::nullopt;
  const auto parts = split(url->substr(kHttp.size()), '/');
  if (parts.size() < 2) return std::nullopt;
  auto labels = split(parts[0], '.');
  std::string& label = labels[0];
  std::size_t first = 0, last = label.size();
  while (first < last && isDigit(label[first])) ++first;
  while (last > first && isDigit(label[last - 1])) --last;
  const std::string core = label.substr(first, last - first);
  // A first label of digits only has no core: not rewritten.
  if (core.empty()) return std::nullopt;
  const std::size_t after = label.find(core) + core.size();
  std::size_t end = after;
  while (end < label.size() && isDigit(label[end])) ++end;
  const std::string digits = label.substr(after, end - after);
  // Up to 17 digits keep std::stoll from throwing and the addition of 10 from overflowing.
  if (digits.size() > 17) return std::nullopt;
  if (!digits.empty()) {
    const std::string next = std::to_string(std::stoll(digits) + 10);
    std::string rewritten;
    // Replaces each occurrence of the digits in the label, not just the last: "2ws2" becomes
    // "12ws12". Inserted text isn't scanned again, so the loop ends.
    for (std::size_t i = 0; i < label.size();) {
      if (label.compare(i, digits.size(), digits) == 0) {
        rewritten += next;
        i += digits.size();
      } else {
        rewritten += label[i++];
      }
    }
    label = rewritten;
  }
  std::string host = labels[0] + ".";
  for (std::size_t i = 1; i < labels.size(); ++i) host += (i > 1 ? "." : "") + labels[i];
  const std::string& file = parts[1];
  const long long number = leadingInteger(file.substr(0, file.find('.'))) + 18'000'000;
  return "http://" + host + "/" + std::to_string(number) + ".mp3";
}

// ---- play and pause ----

void NRMiniMusic::playOrPauseMusic() {
  if (isForbiddenIP_) {
    showForbiddenAlert();
    scheduleFoldBack(false);
    return;
  }
  toggle(false);
  scheduleFoldBack(true);
}

// The remote path lets toggle schedule the fold-back, which happens only when a song is loaded.
void NRMiniMusic::playorPauseMusic() { toggle(true); }

void NRMiniMusic::remoteControlReceivedWithSubtype(int subtype) {
  if (subtype == 101 || subtype == 103) playorPauseMusic();
}

void NRMiniMusic::toggle(bool remote) {
  auto engine = PlayEngine::sharePlayEngine();
  if (!engine->getPlayItem()) return;
  const std::int32_t state = engine->getPlayState();
  // The pending fold-back is dropped only after a song is found, so a call without one leaves the
  // delay running.
  cancelFoldBack();
  if (engine->isPlaying())
    engine->pause();
  else if (state == 4)
    engine->resume();
  else
    engine->play();
  restartProgressTimer();
  if (remote) scheduleFoldBack(true);
}

// ---- the panel ----

void NRMiniMusic::showMainPanel() {
  cancelFoldBack();
  const std::int32_t state = PlayEngine::sharePlayEngine()->getPlayState();
  // States 0, 1 and 2 show the idle hint and logo; in others the current hint and buttons stay.
  if (state == 0 || state == 1 || state == 2) {
    setHint(localized("no_music_channel"));
    panelView_->setAlbum();
  }
  musicPanel_->showMainPanel();
  scheduleFoldBack(true);
}

void NRMiniMusic::showMusicPanel(const std::shared_ptr<pf::ui::View>& view) {
  cancelFoldBack();
  musicPanel_->layoutPanel();
  setHint(localized("no_music_channel"));
  panelView_->setAlbum();
  musicPanel_->showPanel(view);
}

void NRMiniMusic::hideMusicPanel() {
  auto host = deleGate();
  if (host && host->isSubView())
    host->hideMusicPanelDelay();
  else
    musicPanel_->hideMusicPanel();
}

void NRMiniMusic::hideMusicPanelWithView() {
  auto host = deleGate();
  const std::int32_t state = PlayEngine::sharePlayEngine()->getPlayState();
  // These states fold the bar, and move the panel back too if a sub view is open. In other states
  // the bar isn't folded: with state 3 and no sub view nothing changes.
  if (state == 0 || state == 1 || state == 2) {
    panelView_->setAlbum();
    musicPanel_->hideMusicPanel();
    if (musicPanel_->isVisiable() && host && host->isSubView()) host->hideMusicPanelDelay();
    return;
  }
  if (host && host->isSubView()) host->hideMusicPanelDelay();
}

void NRMiniMusic::onTouch() { scheduleFoldBack(true); }

void NRMiniMusic::ontouchesEnded() {
  auto host = deleGate();
  if (msgRecord_ && host) host->showSubView(msgRecord_);
}

void NRMiniMusic::resetMiniMusic() {
  panelView_->stopTimer();
  stopProgressTimer();
  musicPanel_->hideMusicStaticPanel();
  // A call left pending could fold the panel under the next host.
  cancelFoldBack();
  auto engine = PlayEngine::sharePlayEngine();
  engine->stop();
  SongArray none;
  engine->setPlayList(&none, 0);
  msgRecord_.reset();
  panelView_->setAlbum();
  deleGate_.reset();
}

void NRMiniMusic::setHint(const std::string& text) { panelView_->setPlayBarTips(text); }

void NRMiniMusic::setPlayOrPauseState(bool playing) { panelView_->setPlayOrPauseState(playing); }

// Song "A" by "B" gives "A-B"; one missing or empty part leaves the other alone, and a song with
// neither gets a fixed title. A null song gives an empty text.
std::string NRMiniMusic::getPlayInfo(const std::shared_ptr<SongInfo>& song) {
  if (!song) return {};
  const bool hasName = song->songName && !song->songName->empty();
  const bool hasSinger = song->singerName && !song->singerName->empty();
  if (hasName && hasSinger) return *song->songName + "-" + *song->singerName;
  if (hasSinger) return *song->singerName;
  if (hasName) return *song->songName;
  return "未知曲目";
}

void NRMiniMusic::willRotateToInterfaceOrientation(int, double) { musicPanel_->layoutPanel(); }

// ---- timers ----

void NRMiniMusic::restartProgressTimer() {
  // Stopping first keeps a single repeating timer, however often play and pause are pressed.
  stopProgressTimer();
  std::weak_ptr<NRMiniMusic> weak = self();
  progressTimer_ = pf::core::Timer::scheduled(kProgressInterval, true, [weak](pf::core::Timer&) {
    if (auto s = weak.lock()) s->runProgressBar();
  });
}

void NRMiniMusic::stopProgressTimer() {
  if (progressTimer_) progressTimer_->invalidate();
  progressTimer_.reset();
}

void NRMiniMusic::runProgressBar() {
  auto engine = PlayEngine::sharePlayEngine();
  double p = 10.0 * engine->getCurrTime() / engine->getDuration();
  // A time of 30 in 120 gives 2.5 on the bar's 0 to 10 scale. While the duration is 0, the
  // quotient is NaN or infinite, and both end as 0.
  if (std::isnan(p) || p > 10) p = 0;
  panelView_->setProgress(p);
  musicPanel_->setProgress(p);
}

// With cancelPending false, a call already waiting stays and a second is added; cancelFoldBack
// drops them all, since they share this object as key.
void NRMiniMusic::scheduleFoldBack(bool cancelPending) {
  if (cancelPending) cancelFoldBack();
  std::weak_ptr<NRMiniMusic> weak = self();
  pf::core::performAfterDelay(
      static_cast<const void*>(this),
      [weak] {
        if (auto s = weak.lock()) s->setMusicPanelBack();
      },
      kFoldBackDelay);
}

void NRMiniMusic::cancelFoldBack() { pf::core::cancelPreviousPerformRequests(static_cast<const void*>(this)); }

void NRMiniMusic::setMusicPanelBack() {
  if (deleGate()) hideMusicPanelWithView();
}

// ---- engine and session ----

void NRMiniMusic::onPlayStateChanged() {
  auto engine = PlayEngine::sharePlayEngine();
  const std::int32_t state = engine->getPlayState();
  // Hint, buttons and progress follow the engine's state number. States 1, 2 and 7 also stop the
  // progress timer; no state starts it, which playMusic and toggle do.
  switch (state) {
    case 0:
      setHint(localized("no_music_channel"));
      setPlayOrPauseState(false);
      break;
    case 1:
    case 2:
      setHint(getPlayInfo(engine->getPlayItem()));
      setPlayOrPauseState(false);
      panelView_->setProgress(10);
      stopProgressTimer();
      panelView_->setProgress(0);
      break;
    case 3:
      setHint(getPlayInfo(engine->getPlayItem()));
      setPlayOrPauseState(true);
      break;
    case 4:
      setHint(getPlayInfo(engine->getPlayItem()));
      setPlayOrPauseState(false);
      break;
    case 5:
      setHint(localized("buffer_music_text"));
      panelView_->setAlbum();
      break;
    case 6:
      setHint(localized("buffer_music_text"));
      setPlayOrPauseState(false);
      panelView_->setProgress(panelView_->curprogress());
      break;
    case 7:
      setHint(localized("play_data_error_text"));
      panelView_->setAlbum();
      stopProgressTimer();
      panelView_->setProgress(0);
      break;
    default:
      panelView_->setAlbum();
      break;
  }
  // Posted after the panel is updated, so observers see it in its new state.
  pf::core::NotificationCenter::defaultCenter().post(kPlayerStatusChangedNotification, pf::core::Value(self()));
}

void NRMiniMusic::onForbiddenIP() {
  // playMusic and playOrPauseMusic test this flag before they start anything. A song that is
  // playing now is stopped, and a paused one is left as it is.
  isForbiddenIP_ = MiniDataProvider::shareMiniDataProvider()->isForbidden();
  if (isForbiddenIP_) {
    auto engine = PlayEngine::sharePlayEngine();
    if (engine->isPlaying()) engine->stop();
  }
}

void NRMiniMusic::showForbiddenAlert() {
  auto alert = std::make_shared<pf::ui::AlertView>(kAlertTitle, kForbiddenMessage, std::weak_ptr<pf::ui::AlertViewDelegate>(),
                                                   std::string("OK"), std::vector<std::string>{});
  alert->show();
}
