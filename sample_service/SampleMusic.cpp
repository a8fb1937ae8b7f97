/*
 * Serves a short table of songs to a music client over HTTP. open() places the files and settles
 * the song list, then answer() routes each request by its path to command(), songFile() or
 * albumPicture(). A client starts with command 100, whose answer carries the session id that the
 * other commands must send back; song and picture requests need none. The song list does not
 * change after open() and is read without a lock, while the sessions, the user counter and the two
 * caches share mutex_.
 */
#include "SampleMusic.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SamplePictures.h"
#include "loopback/music_server.h"

namespace sample {

namespace {

// The seeded songs: tones from the project's MP3 generator (tools/mp3_tones).
const SampleSong kSongs[] = {
    {"SM1001", "夏日晚风", "林小雨", "海边的夏天", "tone_cbr.mp3", 4},
    {"SM1002", "城市之光", "陈一凡", "夜行", "tone_vbr_id3.mp3", 5},
    {"SM1003", "片刻", "周小北", "短歌集", "tone_short.mp3", 1},
};

// EVP_EncodeBlock writes four characters for each started group of three bytes and then a NUL,
// hence the extra byte, which the resize drops again. Four bytes of text give a buffer of 9 and a
// result of 8.
std::string base64(const std::string& text) {
  std::string out(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  // A failed generator throws, so no session id is ever made from the zeroed buffer.
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : raw) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The text of the root's child `name` (empty when absent).
std::string field(const tinyxml2::XMLElement* root, const char* name) {
  const auto* e = root->FirstChildElement(name);
  return e && e->GetText() ? std::string(e->GetText()) : std::string();
}

// The whole text has to be a number that fits an int: "12x", " 5", "+5" and an empty text all give
// the fallback.
int number(const std::string& text, int fallback) {
  int v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && p == text.data() + text.size() ? v : fallback;
}

// The text escaped for an XML element.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

nrloop::HttpReply framed(const std::string& xml) {
  nrloop::HttpReply reply = nrloop::HttpReply::ok(nrloop::frameMusicAnswer(xml));
  reply.header("Content-Type", "application/octet-stream");
  return reply;
}

}  // namespace

std::unique_ptr<SampleMusic> SampleMusic::open(const std::string& dataFolder, const std::string& seedFolder,
                                               std::string* error, std::size_t mostSessions) {
  namespace fs = std::filesystem;
  auto music = std::unique_ptr<SampleMusic>(new SampleMusic());
  // Replaces the default bound before the object is shared, so no lock is needed here.
  music->sessions_ = RecentlyUsed<std::string>(mostSessions);
  music->folder_ = (fs::path(dataFolder) / "music").string();
  std::error_code ec;
  fs::create_directories(music->folder_, ec);
  if (ec) {
    if (error) *error = "cannot make the music folder " + music->folder_ + ": " + ec.message();
    return nullptr;
  }
  for (const auto& song : kSongs) {
    const fs::path placed = fs::path(music->folder_) / (song.id + ".mp3");
    // A file already in place is kept. A failed copy is not an error of its own: the check on the
    // next line decides whether the song is listed.
    if (!fs::exists(placed, ec) && !seedFolder.empty()) fs::copy_file(fs::path(seedFolder) / song.file, placed, ec);
    if (fs::is_regular_file(placed, ec)) music->songs_.push_back(song);
  }
  return music;
}

// The pointer leads into songs_ and holds as long as that vector is left unchanged. It takes no
// lock, so command() can call it while holding mutex_.
const SampleSong* SampleMusic::song(const std::string& id) const {
  for (const auto& s : songs_)
    if (s.id == id) return &s;
  return nullptr;
}

std::optional<nrloop::HttpReply> SampleMusic::answer(const nrloop::HttpRequestRecord& request,
                                                     const std::string& hostPort) {
  const std::string path = request.path();
  if (path == kPlayerPath) {
    if (request.method != "POST") return nrloop::HttpReply::withStatus(405);
    return command(request.body, hostPort);
  }
  // Cuts the id out from between prefix and suffix: "/music/song/SM1001.mp3" gives "SM1001". The
  // length test refuses an empty id and keeps prefix and suffix from overlapping.
  auto named = [&](const char* prefix, const char* suffix) -> std::optional<std::string> {
    const std::string p = prefix, s = suffix;
    if (path.rfind(p, 0) != 0 || path.size() <= p.size() + s.size()) return std::nullopt;
    if (path.compare(path.size() - s.size(), s.size(), s) != 0) return std::nullopt;
    return path.substr(p.size(), path.size() - p.size() - s.size());
  };
  const bool get = request.method == "GET" || request.method == "HEAD";
  if (auto id = named(kSongPrefix, ".mp3")) return get ? songFile(request, *id) : nrloop::HttpReply::withStatus(405);
  if (auto id = named(kAlbumPrefix, "150.jpg")) return get ? albumPicture(*id) : nrloop::HttpReply::withStatus(405);
  // Whatever else lies under "/music/" is answered here, so the caller gets nothing back only for
  // paths outside this part.
  if (path.rfind("/music/", 0) == 0) return nrloop::HttpReply::withStatus(404, "no such song");
  return std::nullopt;
}

std::string SampleMusic::songItem(const SampleSong& s, const std::string& hostPort, bool favourite) const {
  const std::string url = "http://" + hostPort + kSongPrefix + s.id + ".mp3";
  std::error_code ec;
  // On failure file_size returns the largest value of its type, so the item gives 0 instead
  // whenever ec is set.
  const auto size = std::filesystem::file_size(std::filesystem::path(folder_) / (s.id + ".mp3"), ec);
  std::string item = "<item><type>9</type><gl>" + s.id + "</gl>";
  if (favourite) item += "<l>0</l>";
  item += "<href1>" + escaped(url) + "</href1><href2>" + escaped(url) + "</href2>";
  if (favourite) item += "<href3>" + escaped(url) + "</href3>";
  // Base64 has none of XML's special characters, so these texts need no escaping as the addresses
  // do.
  item += "<info1>" + base64(s.name) + "</info1><info2>" + base64(s.singer) + "</info2><info3>" + base64(s.album) +
          "</info3><dur>" + std::to_string(s.seconds) + "</dur><size1>" + std::to_string(ec ? 0 : size) +
          "</size1><size2>" + std::to_string(ec ? 0 : size) + "</size2></item>";
  return item;
}

nrloop::HttpReply SampleMusic::command(const std::string& body, const std::string& hostPort) {
  if (body.size() > kLargestCommand) return nrloop::HttpReply::withStatus(413, "music command too large");
  tinyxml2::XMLDocument doc;
  if (doc.Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS || !doc.RootElement() ||
      std::string(doc.RootElement()->Name()) != "root")
    return nrloop::HttpReply::withStatus(400, "not a music command");
  const auto* root = doc.RootElement();
  const int cid = number(field(root, "cid"), -1);
  // Held until the answer is built. std::mutex is not recursive, so nothing called from here on
  // may lock it again.
  std::lock_guard<std::mutex> g(mutex_);
  if (cid == 100) {
    // A session: a known user keeps its id, others get a new one.
    std::string uid = field(root, "uid");
    // The id goes into the answer unescaped, so only letters and digits are accepted, 64 at most.
    if (uid.empty() || uid == "UnknownUserId" || uid.size() > 64 ||
        uid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") != std::string::npos)
      uid = "SU" + std::to_string(nextUser_++);
    const std::string sid = randomHex(16);
    // Anyone may ask for sessions: past the bound the oldest unused goes.
    sessions_.put(sid, uid);
    return framed("<root><body><session><uid>" + uid + "</uid><sid>" + sid + "</sid><pds>" + hostPort +
                  "</pds></session></body></root>");
  }
  if (cid != 102 && cid != 119 && cid != 113 && cid != 112) return nrloop::HttpReply::withStatus(400, "unknown command");
  if (!sessions_.use(field(root, "sid"))) return nrloop::HttpReply::withStatus(403, "no session");
  if (cid == 112) {
    // An unknown song still gets an item, without an address. The address lacks its leading slash
    // and its ending: the picture of "music/album/SM1001" is served at
    // "/music/album/SM1001150.jpg".
    const SampleSong* s = song(field(root, "gl"));
    return framed(std::string("<root><body><item><type>2</type>") +
                  (s ? "<href1>" + std::string(kAlbumPrefix + 1) + s->id + "</href1>" : std::string()) +
                  "</item></body></root>");
  }
  // Signed, so that an empty list makes the last index -1 instead of wrapping.
  const int total = static_cast<int>(songs_.size());
  const int sin = std::max(0, number(field(root, "sin"), 0));
  // Both ends are zero-based and inclusive. With three songs, sin 1 and ein 9 give songs 1 and 2.
  const int ein = std::min(total - 1, number(field(root, "ein"), total - 1));
  std::string items;
  for (int i = sin; i <= ein; ++i) items += songItem(songs_[static_cast<std::size_t>(i)], hostPort, cid == 113);
  if (cid == 113) return framed("<root><body><favor><ret>0</ret>" + items + "</favor></body></root>");
  // An empty range is reported as ending just before its start: sin 5 of three songs answers ein 4
  // with no items.
  return framed("<root><meta><sin>" + std::to_string(sin) + "</sin><ein>" + std::to_string(std::max(ein, sin - 1)) +
                "</ein><sum>" + std::to_string(total) + "</sum></meta><body>" + items + "</body></root>");
}

nrloop::HttpReply SampleMusic::songFile(const nrloop::HttpRequestRecord& request, const std::string& id) {
  // Only ids from the song list get past this point, so no other text from the request becomes
  // part of a file path.
  if (!song(id)) return nrloop::HttpReply::withStatus(404, "no such song");
  std::string bytes;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = files_.find(id);
    if (it == files_.end()) {
      std::ifstream in(std::filesystem::path(folder_) / (id + ".mp3"), std::ios::binary);
      // Nothing is cached on failure, so the next request tries the file again.
      if (!in) return nrloop::HttpReply::withStatus(404, "no such song");
      it = files_.emplace(id, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())).first;
    }
    // Copied under the lock, so the range is cut without holding up other requests.
    bytes = it->second;
  }
  return nrloop::byteRangeReply(request, bytes);
}

nrloop::HttpReply SampleMusic::albumPicture(const std::string& id) {
  const SampleSong* s = song(id);
  if (!s) return nrloop::HttpReply::withStatus(404, "no such album");
  std::vector<std::uint8_t> bytes;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = albums_.find(id);
    if (it == albums_.end()) {
      std::uint32_t n = 0;
      // Turns the id into the picture's number, wrapping at 32 bits: "SM" gives 83 * 31 + 77 =
      // 2650. The same id therefore gets the same colour after a restart.
      for (unsigned char c : id) n = n * 31 + c;
      // drawPicture takes its own lock while mutex_ is held, so drawing code must not call back
      // into this class.
      auto drawn = drawPicture("icon", n, s->album);
      if (!drawn) return nrloop::HttpReply::withStatus(500, "no picture");
      it = albums_.emplace(id, std::move(*drawn)).first;
    }
    bytes = it->second;
  }
  nrloop::HttpReply reply = nrloop::HttpReply::ok(std::string(bytes.begin(), bytes.end()));
  // The type is read from the bytes: an icon is encoded as PNG, although its path ends in ".jpg".
  reply.header("Content-Type", pictureType(bytes));
  return reply;
}

}  // namespace sample
