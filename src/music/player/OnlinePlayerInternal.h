#pragma once
// What the streaming player's files share: the failure texts, the loop and
// File mode sizes, and the receivers of the parser's and the connection's
// callbacks. Private to the player.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>

#include "music/OnlinePlayer.h"
#include "pf/core/Value.h"
#include "pf/media/AudioFileStream.h"
#include "pf/net/URLConnection.h"

namespace online_player {

inline constexpr const char* kPlayFailed = "播放当前网络歌曲失败.";
inline constexpr const char* kRestartFailed = "播放当前网络歌曲失败";
inline constexpr double kWatchdogInterval = 1000.0;
inline constexpr double kLoopSlice = 0.25;
inline constexpr std::uint32_t kFileBufferBytes = 65536;
inline constexpr int kFileBuffers = 3;

}  // namespace online_player

// Passes the stream's, the parser's and the queue's callbacks to the player.
struct OnlinePlayer::Callbacks : pf::media::AudioFileStreamListener {
  OnlinePlayer* player;
  explicit Callbacks(OnlinePlayer* p) : player(p) {}
  void propertyChanged(pf::media::AudioFileStream&, pf::media::FileStreamProperty property) override {
    player->handlePropertyChangeForFileStream(static_cast<int>(property));
  }
  void packets(pf::media::AudioFileStream&, const std::uint8_t* data, std::uint32_t numberBytes, std::uint32_t numberPackets,
               const pf::media::AudioStreamPacketDescription* descriptions) override {
    player->handleAudioPackets(data, numberBytes, numberPackets, descriptions);
  }
};

// One download: the connection and the player it reports to.
struct OnlinePlayer::Stream : pf::net::URLConnectionDelegate {
  std::weak_ptr<OnlinePlayer> player;
  std::shared_ptr<pf::net::URLConnection> connection;

  std::shared_ptr<OnlinePlayer> current() {
    auto p = player.lock();
    if (!p) return nullptr;
    std::lock_guard<std::recursive_mutex> g(p->lock_);
    return p->stream_.get() == this ? p : nullptr;
  }
  void didReceiveResponse(pf::net::URLConnection&, const pf::net::URLResponse& response) override {
    auto p = current();
    if (!p) return;
    pf::core::Dictionary headers;
    for (const auto& [k, v] : response.headerFields) headers[k] = pf::core::Value(v);
    p->handleResponse(headers, response.expectedContentLength);
  }
  void didReceiveData(pf::net::URLConnection&, const pf::core::Bytes& chunk) override {
    for (std::size_t at = 0; at < chunk.size(); at += kReadSize) {
      auto p = current();
      if (!p || p->seekPending()) return;  // a pending seek replaces this download
      p->handleBytes(chunk.data() + at, std::min(kReadSize, chunk.size() - at));
    }
  }
  void didFinishLoading(pf::net::URLConnection&) override {
    if (auto p = current()) p->handleEndOfStream();
  }
  void didFailWithError(pf::net::URLConnection&, const pf::net::URLError& error) override {
    auto p = current();
    if (!p) return;
    // A connection that broke while reading is a read error (answered by a
    // reopening); anything else is an error of the stream.
    if (error.code == pf::net::kURLErrorNetworkConnectionLost)
      p->handleReadError();
    else
      p->handleStreamError();
  }
};
