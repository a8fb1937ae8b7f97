// Places: messages and accounts near a position, the walls and their
// messages, places for a post, and the paper-aircraft trip. A request names
// its position by coordinates; one that carries only the location service's
// block is at the position that service gives (the sample city centre), and
// a later page is at the position of the first (carried in its cursor). The
// places for a post are looked up around the position in the client's own
// location block.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "SampleReplies.h"
#include "SampleTextBounds.h"
#include "loopback/location_server.h"

namespace sample {

namespace {

constexpr std::int64_t kCentreLat = 39915000;  // what the location service answers
constexpr std::int64_t kCentreLon = 116404000;
constexpr std::int64_t kMicroDegreesPerKm = 9000;
// How far around a position the surrounding users are looked for (a degree),
// and how many of the nearest are listed.
constexpr std::int64_t kSurroundingSpan = 1000000;
constexpr std::size_t kSurroundingListed = 480;
// The widest radius the messages around are read in (km).
constexpr std::int64_t kMaxAroundKm = 50;
// How far a place may lie from a position and still be offered for a post.
constexpr std::int32_t kPlaceRangeMetres = 3000;

struct Spot {
  std::int64_t lat = kCentreLat;
  std::int64_t lon = kCentreLon;
};

// A position packed into one cursor number (gridId, contextData) and back.
std::int64_t packSpot(const Spot& s) { return (s.lat + 90000000) * 1000000000LL + (s.lon + 180000000); }
std::optional<Spot> unpackSpot(std::int64_t v) {
  if (v <= 0) return std::nullopt;
  Spot s{v / 1000000000LL - 90000000, v % 1000000000LL - 180000000};
  if (!onGlobe(s.lat, s.lon)) return std::nullopt;
  return s;
}

Spot requestSpot(const DeclaredParams& body, const char* cursor) {
  const auto lat = body.int64("latitude").value_or(0);
  const auto lon = body.int64("longitude").value_or(0);
  if ((lat != 0 || lon != 0) && onGlobe(lat, lon)) return {lat, lon};
  if (auto packed = body.int64(cursor))
    if (auto s = unpackSpot(*packed)) return *s;
  if (auto bytes = body.bytes(cursor); bytes && !bytes->empty()) {
    try {
      if (auto s = unpackSpot(std::stoll(std::string(bytes->begin(), bytes->end())))) return *s;
    } catch (const std::exception&) {
    }
  }
  return {};
}

// Metres between two positions (small distances).
std::int32_t metresBetween(const Spot& a, std::int64_t lat, std::int64_t lon) {
  const double dLat = static_cast<double>(lat - a.lat) / 1e6 * 111320.0;
  const double dLon = static_cast<double>(lon - a.lon) / 1e6 * 111320.0 * std::cos(static_cast<double>(a.lat) / 1e6 * M_PI / 180.0);
  return static_cast<std::int32_t>(std::lround(std::sqrt(dLat * dLat + dLon * dLon)));
}

brisel::GpsInf gpsOf(const Spot& s, const std::string& address = "北京市东城区") {
  brisel::GpsInf g;
  g.latitude = s.lat;
  g.longitude = s.lon;
  g.address = address;
  return g;
}

Handled getAroundMsgList(Handling& h) {
  // aroundType 0 every message, 1 those with pictures; within the radius
  // (km, at least two, at most kMaxAroundKm: the answer says the radius
  // used) of the position.
  const Spot spot = requestSpot(h.body, "lastGridId");
  const auto radiusKm = std::clamp<std::int64_t>(h.body.int32("radius").value_or(0), 2, kMaxAroundKm);
  const bool pictures = h.body.int32("aroundType").value_or(0) == 1;
  SampleStore::Page page;
  page.limit = pageSize(h.body);
  if (auto last = h.body.int64("lastMsgId"); last && *last > 0) page.before = *last;
  auto query = [&](const SampleStore::Page& p) {
    return h.store.near(spot.lat, spot.lon, radiusKm * kMicroDegreesPerKm, pictures, p);
  };
  h.data.messages = query(page);
  h.data.hasNext = olderExist(h.store, h.data.messages, query);
  h.answer.body()
      .set("gridId", packSpot(spot))
      .set("radius", static_cast<std::int32_t>(radiusKm))
      .set("autoSearch", h.body.int8("autoSearch").value_or(0));
  putStruct(h.answer, "gpsInfo", gpsOf(spot));
  return answered();
}

Handled getSurroundingUserList(Handling& h) {
  // gender 0 everyone, 1 men, 2 women; nearest first; pages from 0, of the
  // kSurroundingListed nearest within a degree (some 110 km) of the
  // position: a page reads the accounts nearest up to its own, a page past
  // them is empty.
  const Spot spot = requestSpot(h.body, "contextData");
  const int gender = h.body.int8("gender").value_or(0);
  const auto size = static_cast<std::size_t>(pageSize(h.body));
  const auto number = static_cast<std::size_t>(std::max(0, h.body.int32("pageNo").value_or(0)));
  const std::size_t listed = h.store.countAccountsNear(spot.lat, spot.lon, kSurroundingSpan, gender, h.user.id,
                                                       static_cast<int>(kSurroundingListed));
  std::vector<std::pair<std::int32_t, AccountRow>> near;
  if (number * size < listed) {
    for (auto& a : h.store.accountsNearest(spot.lat, spot.lon, kSurroundingSpan, gender, h.user.id,
                                           std::min(listed, (number + 1) * size)))
      near.emplace_back(metresBetween(spot, a.lat, a.lon), std::move(a));
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  near.resize(std::min(near.size(), listed));
  std::vector<std::string> distances;
  for (std::size_t i = number * size; i < near.size() && h.data.users.size() < size; ++i) {
    h.data.users.push_back(near[i].second);
    distances.push_back(std::to_string(near[i].first) + "米");
  }
  h.data.total = static_cast<int>(listed);
  h.data.hasNext = (number + 1) * size < listed;
  const std::string cursor = std::to_string(packSpot(spot));
  putTexts(h.answer, "extraInfoList", distances);
  h.answer.body().set("contextData", qor::Bytes(cursor.begin(), cursor.end()));
  putStruct(h.answer, "gpsInfo", gpsOf(spot));
  return answered();
}

brisel::Wall wallRecord(Handling& h, const WallRow& w, const Spot& from) {
  brisel::Wall r;
  r.wallId = w.id;
  r.latitude = w.lat;
  r.longitude = w.lon;
  r.radius = static_cast<std::int32_t>(w.radius);
  r.width = r.length = static_cast<std::int32_t>(w.radius * 2);
  r.topicId = w.topicId;
  if (const auto t = h.store.topic(w.topicId)) r.topicText = t->name;
  r.regionId = "110101";
  r.msgCount = h.store.countAtPlace(w.place);
  r.wallName = w.name;
  r.wallDesc = w.summary;
  r.imageUrl = h.b.pictureUrl("banner/" + std::to_string(w.id % 3 + 1));
  r.address = "北京市东城区" + w.place;
  r.hot = r.msgCount;
  r.visitedCount = r.msgCount * 7 + metresBetween(from, w.lat, w.lon) % 13;
  r.type = 1;
  return r;
}

Handled getWallList(Handling& h) {
  const Spot spot;
  const auto all = h.store.walls();
  const auto last = h.body.int64("lastWallId").value_or(0);
  const int size = pageSize(h.body);
  std::vector<brisel::Wall> list;
  bool more = false;
  for (const auto& w : all) {
    if (last > 0 && w.id <= last) continue;
    if (static_cast<int>(list.size()) == size) {
      more = true;
      break;
    }
    list.push_back(wallRecord(h, w, spot));
  }
  putList(h.answer, "wallList", list);
  putStruct(h.answer, "gpsInfo", gpsOf(spot));
  h.answer.body()
      .set("totalWallCount", static_cast<std::int32_t>(all.size()))
      .set("hasMore", static_cast<std::int8_t>(more ? 1 : 0));
  return answered();
}

Handled getMsgListOfWall(Handling& h) {
  const auto id = id64(h.body, "wallId");
  if (!id) return refused(kMissingParameter, "缺少参数 wallId");
  std::optional<WallRow> wall;
  for (const auto& w : h.store.walls())
    if (w.id == *id) wall = w;
  if (!wall) return refused(kNotFound, "留言墙不存在");
  SampleStore::Page page;
  page.limit = pageSize(h.body);
  if (auto last = h.body.int64("lastMsgId"); last && *last > 0) page.before = *last;
  auto query = [&](const SampleStore::Page& p) { return h.store.atPlace(wall->place, p); };
  h.data.messages = query(page);
  const bool more = olderExist(h.store, h.data.messages, query);
  const Spot spot{wall->lat, wall->lon};
  putList(h.answer, "walls", std::vector<brisel::Wall>{wallRecord(h, *wall, spot)});
  putStruct(h.answer, "gpsInfo", gpsOf(spot, "北京市东城区" + wall->place));
  h.answer.body()
      .set("totalMsgCount", static_cast<std::int32_t>(h.store.countAtPlace(wall->place)))
      .set("hasMore", static_cast<std::int8_t>(more ? 1 : 0));
  return answered();
}

// Where a place list is asked from: the position in the client's location
// block ("lbsData", deciphered with the location protocol's account), or,
// when the block is missing or does not decipher, the position the location
// service gives (the sample city centre).
Spot blockSpot(Handling& h) {
  const auto block = h.body.bytes("lbsData");
  if (!block || block->empty()) return {};
  const auto data = nrloop::decodeDeviceData(*block, h.settings.lbsUser, h.settings.lbsPassword);
  if (!data || !data->innerUnderstood || (data->lat == 0 && data->log == 0)) return {};
  if (!onGlobe(data->lat, data->log)) return {};
  return {data->lat, data->log};
}

Handled getPOIList(Handling& h) {
  // The places within the radius (metres, at least three km) of the
  // client's position, nearest first, from lastPos on. The position comes
  // back named by the nearest of them; with none near, it has no name.
  const Spot spot = blockSpot(h);
  const std::int32_t radius = std::max(kPlaceRangeMetres, h.body.int32("radius").value_or(0));
  std::vector<std::pair<std::int32_t, WallRow>> near;
  for (const auto& w : h.store.walls())
    if (const auto d = metresBetween(spot, w.lat, w.lon); d <= radius) near.emplace_back(d, w);
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto poiOf = [&](const std::pair<std::int32_t, WallRow>& n) {
    const WallRow& w = n.second;
    brisel::PoiInfo p;
    p.poiId = 1000 + w.id;
    p.name = w.place;
    p.type = 1;
    p.typeName = "景点";
    // The address without the place's name: a post's place is written as
    // the address followed by the name.
    p.address = "北京市东城区";
    p.districtCode = 110101;
    p.lat = static_cast<std::int32_t>(w.lat);
    p.lon = static_cast<std::int32_t>(w.lon);
    p.distance = n.first;
    p.hotValue = h.store.countAtPlace(w.place);
    return p;
  };
  const int from = std::max(0, h.body.int32("lastPos").value_or(0));
  const int wanted = std::clamp(h.body.int32("reqNum").value_or(20), 1, 100);
  std::vector<brisel::PoiInfo> list;
  for (std::size_t i = static_cast<std::size_t>(from); i < near.size() && static_cast<int>(list.size()) < wanted; ++i)
    list.push_back(poiOf(near[i]));
  putList(h.answer, "poiList", list);
  // The position's address is its district; the client writes a post's
  // place as that address followed by the place's name.
  brisel::GpsInf at = gpsOf(spot, near.empty() ? "" : "北京市东城区");
  if (!near.empty()) {
    const auto nearest = poiOf(near.front());
    at.poiId = nearest.poiId;
    at.mchtName = nearest.name;
  }
  putStruct(h.answer, "gpsinf", at);
  h.answer.body()
      .set("regionId", std::string(near.empty() ? "" : "110101"))
      .set("lastPos", static_cast<std::int32_t>(from + static_cast<int>(list.size())));
  return answered();
}

Handled blowMsg(Handling& h) {
  // The aircraft flies from the start for `time` seconds at `strength`: the
  // further the longer and harder, in a direction the start decides; the
  // destination is the wall place nearest to where it lands.
  const auto params = h.body.stringMap("params").value_or(qor::StringMap{});
  auto number = [&](const char* key) -> std::optional<std::int64_t> {
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    try {
      std::size_t used = 0;
      const auto v = std::stoll(it->second, &used);
      if (used != it->second.size()) return std::nullopt;
      return v;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  const auto lat = number("lat"), lon = number("lon");
  if (!lat || !lon) return refused(kMissingParameter, "缺少参数 lat/lon");
  if (!onGlobe(*lat, *lon)) return refused(kMissingParameter, "起点无效");
  const auto time = std::clamp<std::int64_t>(number("time").value_or(1), 1, 60);
  const auto strength = std::clamp<std::int64_t>(number("strength").value_or(1), 1, 100);
  const double distance = static_cast<double>(time * strength) * 300.0;  // millionths of a degree
  const double angle = static_cast<double>((*lat / 1000 + *lon / 1000) % 360) * M_PI / 180.0;
  const Spot landed{*lat + static_cast<std::int64_t>(distance * std::sin(angle)),
                    *lon + static_cast<std::int64_t>(distance * std::cos(angle))};
  const auto walls = h.store.walls();
  std::vector<brisel::GpsInf> list;
  if (!walls.empty()) {
    const auto nearest = *std::min_element(walls.begin(), walls.end(), [&](const WallRow& a, const WallRow& b) {
      return metresBetween(landed, a.lat, a.lon) < metresBetween(landed, b.lat, b.lon);
    });
    brisel::GpsInf g = gpsOf(landed, "北京市东城区" + nearest.place);
    g.mchtName = nearest.place;
    list.push_back(g);
    brisel::GpsInf place = gpsOf({nearest.lat, nearest.lon}, "北京市东城区" + nearest.place);
    place.mchtName = nearest.place;
    list.push_back(place);
    putTexts(h.answer, "extraInfoList",
             {"纸飞机飞行了 " + std::to_string(metresBetween(Spot{*lat, *lon}, landed.lat, landed.lon)) + " 米",
              "降落在" + nearest.place + "附近"});
  } else {
    list.push_back(gpsOf(landed));
    putTexts(h.answer, "extraInfoList", {});
  }
  putList(h.answer, "gpsInfoList", list);
  h.answer.body().set("modList", qor::Bytes{});
  return answered();
}

}  // namespace

Handled answerPlaceCommand(Handling& h) {
  const std::string& n = h.name;
  if (n == "getAroundMsgList") return getAroundMsgList(h);
  if (n == "getSurroundingUserList") return getSurroundingUserList(h);
  if (n == "getWallList") return getWallList(h);
  if (n == "getMsgListOfWall") return getMsgListOfWall(h);
  if (n == "getPOIList") return getPOIList(h);
  if (n == "blowMsg") return blowMsg(h);
  return std::nullopt;
}

}  // namespace sample
