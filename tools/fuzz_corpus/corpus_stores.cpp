// Seeds of server page texts, the object store, the location SDK's answers
// and pictures.
#include "CorpusCommon.h"

namespace fuzz_corpus {

// ---- Server page text and web pages --------------------------------------------------

// Verification texts and announcements as a server sends them, cleaned by
// the allow-list, and the cleaned texts inside a page as a screen lays it out.
void pageTexts() {
  // Between them the texts hold quoted, single-quoted and bare attributes, an entity in a link,
  // unclosed list items and paragraphs, closing tags with no opening, a comment, and a style block
  // and iframe.
  const std::string texts[] = {
      "某某公司官方账号<script>x()</script>，<a href='http://example.com/about?a=1&amp;b=2'>官网</a>",
      "<b>第1条</b>：本周六<font color=#ff0000 face=\"微软雅黑\" size=3>集合</font><br>"
      "<img src=\"http://example.com/a.png\" width=18 height=18 alt=\"图\">",
      "<table width=100%><tr><td colspan=2 rowspan=2 align=center valign=top>格</td><td>x</td></tr></table>"
      "<ul><li>一<li>二</ul><ol><li>三</ol><h2>标题</h2><hr><center><small>小</small></center>",
      "<div><p>段落<p>再一段</div></td></tr></table><!-- 注释 --><style>td{}</style><iframe>框</iframe>尾",
  };
  for (const std::string& text : texts) {
    // Each text is named by its hash, so the raw text and the page built around it share one file
    // name in the two corpora. std::hash is implementation-defined, so another standard library
    // may give other names.
    const std::string name = std::to_string(std::hash<std::string>{}(text));
    write("page_text_fuzz", name, bytesOf(text));
    // The surrounding markup is the same for each page and only the cleaned text in the inner div
    // differs, so a change in cleanPageText() shows up in these seeds but not in the raw ones.
    const std::string page =
        "<html><head><meta name='viewport' content='width=480.000000, user-scalable=no' /><style>td{vertical-align:"
        "top;font-size:18px;} A:link {color: #337498; text-decoration: none}</style></head><body><table><tr><td "
        "width=1></td><td align=left><div style=\"width: 440px; word-wrap: break-word\">" +
        richtext::cleanPageText(text) + "</div></td><td width=1></td></tr></table></body></html>";
    write("web_page_fuzz", name, bytesOf(page));
  }
  // Bytes that are no character, NULs and controls around markup in a link.
  static const char kBroken[] =
      "<a href=\"http://example.com/\">\xE2\x80<i>\x8F</i>&rl\0m\xE5\x90\0\x8E</a>\xC0\xAF\xED\xA0"
      "\x80<b title='\xF4\x90'>\xF0\x9F\x98\x80</b>\xE6";
  // The range constructor keeps the embedded NULs, where a C string would end after "&rl". The
  // minus one drops the terminating NUL that the compiler adds to the literal.
  write("page_text_fuzz", "broken_characters", Bytes(kBroken, kBroken + sizeof(kBroken) - 1));
  write("web_page_fuzz", "document",
        bytesOf("<!DOCTYPE html><html><head><title>T</title><style>p{display:table-cell}</style></head><body>"
                "<p>a<p>b<dl><dt>t<dd>d</dl><pre>  x\n  y</pre><textarea><b></textarea><svg><circle r=\"1\"/>"
                "</svg><select><option>1<option>2</select><table><caption>c</caption><colgroup><col span=2>"
                "<thead><tr><th>h</thead><tbody><tr><td>1<td>2</tbody></table><plaintext><b>"));
}

// ---- The object store ---------------------------------------------------------------

namespace {

// Record and Wire are both deduced from the converter's signature, so a caller passes just the
// function and a count. The converter runs on n sample wire values.
template <class Record, class Wire>
std::vector<std::shared_ptr<Record>> recordsOf(NRList<std::shared_ptr<Record>> (*convert)(const std::vector<Wire>&),
                                               std::size_t n) {
  auto list = convert(sampleList<Wire>(n));
  // A null list becomes an empty vector, so callers need no check. Otherwise the vector of shared
  // pointers is copied out, and the records themselves stay shared.
  return list ? *list : std::vector<std::shared_ptr<Record>>{};
}

}  // namespace

void objectStore() {
  // The scratch home is emptied first, so that rows left by an earlier run cannot end up in the
  // seed.
  const fs::path home = gOut / ".work" / "home";
  fs::remove_all(home);
  fs::create_directories(home);
  // This comes before the first store call below. The last argument, 1, replaces a value inherited
  // from the environment.
  setenv("NR_HOME", home.c_str(), 1);
  const std::string account = "10001";
  auto docs = NRPersistentStore::applicationDocumentsDirectory();
  auto name = NRPersistentStore::storeFileNameForAccount(account);
  if (!docs || !name) return problem("no place for the store file");
  {
    // The inner block ends the store's life before the file is read back. Reading while the store
    // is still open could miss data it has yet to write.
    NRPersistentStore store;
    // This has to be the account the file name was made from, or the read at the end looks for a
    // different file.
    store.setCurAccount(account);
    using namespace qor;
    const auto messages = recordsOf(&msgArrayFromWire, 3);
    const auto quoted = recordsOf(&msgArrayFromWire, 1);
    const auto accounts = recordsOf(&simpleAccountArrayFromWire, 2);
    int failures = 0;
    // A nonzero result counts as a failure. Counting instead of returning lets the remaining
    // writes be tried, and one message then gives the total.
    auto check = [&](int result) { failures += result != 0; };
    // The same messages are saved under two timeline types, 0 and 2, so the file holds rows for
    // both. The other page settings keep their defaults.
    for (std::uint8_t type : {0, 2}) {
      MsgTypeParam page;
      page.timeLineType = type;
      check(store.saveMessages(messages, quoted, accounts, page));
    }
    check(store.savePrivateMsgForMainPage(recordsOf(&privateMsgArrayFromWire, 2),
                                          recordsOf(&privateUserArrayFromWire, 2)));
    check(store.savePrivateMsgForSessionPage("10002", recordsOf(&privateMsgArrayFromWire, 2),
                                             recordsOf(&privateUserArrayFromWire, 1), accounts));
    check(store.saveAllFollowers(accounts));
    check(store.saveAllFans(accounts));
    NRSearchHistoryInfo history;
    history.setWord(std::string("word"));
    history.setAccessTime(2);
    check(store.updateSearchHistory(history));
    check(store.saveOrUpdateChannelList(recordsOf(&channelArrayFromWire, 2), 0));
    check(store.saveWQSmpInfArrayToLocal(recordsOf(&wqSmpInfArrayFromWire, 2)));
    check(store.savePushBannerDataToLocal(recordsOf(&bannerInfoArrayFromWire, 2)));
    check(store.saveKeptRecordInfo(recordsOf(&keptRecordInfArrayFromWire, 2)));
    check(store.updateUserInputTopics({"topic", "话题"}));
    if (failures) problem("the store refused " + std::to_string(failures) + " writes");
    store.cleanup();
  }
  // The block above has ended, so the store is already cleaned up and destroyed here. Binary mode
  // keeps the bytes as they are on disk.
  std::ifstream in(fs::path(*docs) / *name, std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a variable.
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened also gives no bytes, so this one test covers both a missing
  // and an empty file.
  if (file.empty()) return problem("the store wrote no file");
  write("object_store_fuzz", "store.sqlite", file);
}

// ---- Location SDK ----------------------------------------------------------------------

namespace {

// User and password are the input of the key derivation in locationSdk(). Changing either changes
// the key that the enciphered service answers are written with.
constexpr const char* kLocationUser = "fuzz-user";
constexpr const char* kLocationPassword = "fuzz-password";
constexpr std::int32_t kLocationRequestId = 7;

// The length is passed along, so the view need not end in a NUL.
void assign(zlbs::JString& out, std::string_view text) { out.assign(text.data(), text.size()); }

// A plain (framed, not enciphered) answer of the location server.
Bytes locationAnswer(int kind) {
  auto packet = zlbs::BundlePacket::create();
  packet->requestId = kLocationRequestId;
  assign(packet->servantName, "LBS.AddressServer.AddressServantObj");
  // Indexed by kind without a range check, so kind must be 0, 1 or 2. The order matches the names
  // array in locationSdk() and the branches below.
  static const char* const functions[] = {"ReqGetPosition", "ReqGetPoiList", "ReqSearchNearPoiList"};
  assign(packet->funcName, functions[kind]);
  zlbs::LBSAPIProtocol_RspHeader header;
  // The header keeps its default values and goes in beside the reply, under its own name.
  packet->putStruct("RspHeader", header);
  zlbs::LBSAPIProtocol_GPS gps;
  gps.lat = 39900000;
  gps.log = 116400000;
  if (kind == 0) {
    zlbs::LBSAPIProtocol_RspGetPosition reply;
    reply.marsGps = gps;
    reply.range = 30;
    for (auto* text : {&reply.province, &reply.city, &reply.district, &reply.town, &reply.road, &reply.premises})
      assign(*text, "北京");
    packet->putStruct("RspGetPosition", reply);
  } else {
    // Kinds 1 and 2 share this filler because both reply types bind to a PoiListReply reference.
    // They differ only in the reply type and the name it is stored under.
    auto fillReply = [&](zlbs::LBSAPIProtocol_PoiListReply& reply) {
      reply.marsGps = gps;
      // The total must stay equal to the number of places the loop adds.
      reply.totalNum = 2;
      for (int i = 0; i < 2; ++i) {
        zlbs::LBSAPIProtocol_PoiInfo poi;
        assign(poi.name, "咖啡馆");
        assign(poi.typeName, "cafe");
        assign(poi.address, "路 1 号");
        // The two places differ in id, latitude and distance: the first gets id 100 and distance
        // 0, the second id 101 and distance 10.
        poi.poiID = 100 + i;
        poi.lat = gps.lat + i;
        poi.log = gps.log;
        poi.distance = 10 * i;
        // The list takes elements as already written bytes, so each place is written to a fresh
        // stream of its own at tag 0.
        zlbs::BixStream element;
        element.writeStruct(poi, 0);
        reply.poiList.pushBack(element.data(), static_cast<std::size_t>(element.length()));
      }
    };
    if (kind == 1) {
      zlbs::LBSAPIProtocol_RspGetPoiList reply;
      fillReply(reply);
      packet->putStruct("RspGetPoiList", reply);
    } else {
      zlbs::LBSAPIProtocol_RspSearchNearPoiList reply;
      fillReply(reply);
      packet->putStruct("RspSearchNearPoiList", reply);
    }
  }
  Bytes out;
  if (packet->encode(out) != 0) problem("a location answer does not encode");
  return out;
}

}  // namespace

void locationSdk() {
  const zlbs::TeaKey serviceKey = zlbs::deriveTeaKey(kLocationUser, kLocationPassword);
  // This second key is used only for the ".cipher" seeds of the decode target; the service answers
  // use the derived key.
  const zlbs::TeaKey decodeKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static const char* const names[] = {"position", "places", "search"};
  for (std::uint8_t kind = 0; kind < 3; ++kind) {
    const Bytes plain = locationAnswer(kind);
    const auto cipher = zlbs::EntryptManager::TEADataEncrypt(plain, serviceKey);
    // A failure here ends the whole function, so the later kinds and the single structure at the
    // end are not written either. A failure with decodeKey below skips just that one seed.
    if (!cipher) return problem("a location answer does not encipher");
    write("location_service_answer_fuzz", names[kind], join({kind, 1 | 4, 0, 0, 200, 0}, *cipher));
    // The plain variant differs from the enciphered one in its lead bytes too: the second is 1 | 4
    // | 16 = 21 instead of 5, and the fourth is 16 instead of 0.
    write("location_service_answer_fuzz", std::string(names[kind]) + ".plain", join({kind, 1 | 4 | 16, 0, 16, 200, 0}, plain));
    // The first byte tells the decode seeds apart: 0 for a plain packet, 1 for a single structure,
    // 2 for an enciphered packet.
    write("location_sdk_decode_fuzz", std::string(names[kind]) + ".packet", join({0}, plain));
    const auto forDecoder = zlbs::EntryptManager::TEADataEncrypt(plain, decodeKey);
    if (forDecoder) write("location_sdk_decode_fuzz", std::string(names[kind]) + ".cipher", join({2}, *forDecoder));
  }
  zlbs::LBSAPIProtocol_RspGetPosition position;
  assign(position.city, "城市");
  zlbs::BixStream stream;
  stream.writeStruct(position, 0);
  write("location_sdk_decode_fuzz", "position.struct",
        join({1}, Bytes(stream.data(), stream.data() + stream.length())));
}

// ---- Pictures ------------------------------------------------------------------------------

namespace {

// Output callback for giflib. UserData is the Bytes pointer given to EGifOpen, and the return
// value must equal size, since giflib takes a different count as a write error.
int appendToBytes(GifFileType* gif, const GifByteType* data, int size) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

// Three frames of 8 x 6: a full frame, a smaller one further in with a
// transparent colour, an interlaced one; with a loop count.
Bytes animatedGif() {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, appendToBytes, &err);
  if (!gif) return out;
  // GifMakeMapObject accepts only a power of two as the colour count; four colours need two bits
  // per pixel.
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // The version has to be chosen before the screen descriptor, because that call writes the file
  // signature. Extensions need the 89a form.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 8, 6, 2, 0, map);
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
  // The sub-block is the byte 1 followed by a 16-bit loop count, low byte first. The count here is
  // 0, which means repeat forever.
  unsigned char loops[3] = {1, 0, 0};
  EGifPutExtensionBlock(gif, 3, loops);
  EGifPutExtensionTrailer(gif);
  struct Frame {
    int left, top, width, height, disposal, transparent;
    bool interlace;
  };
  // The second frame covers columns 2 to 5 and rows 1 to 4, so it stays inside the 8 x 6 screen.
  const Frame frames[] = {{0, 0, 8, 6, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, false},
                          {2, 1, 4, 4, DISPOSE_PREVIOUS, 3, false},
                          {0, 0, 8, 6, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, true}};
  int index = 0;
  for (const Frame& f : frames) {
    // The delay is in hundredths of a second, so 10 shows each frame for 100 ms.
    GraphicsControlBlock gcb{f.disposal, false, 10, f.transparent};
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    // The control block applies to the image that follows it, so it must be written before that
    // frame's descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(f.width));
    for (int y = 0; y < f.height; ++y) {
      // The modulo keeps each index inside the four-colour map. In the second frame the pixel at x
      // = 1, y = 1 gets (1 + 1 + 1) % 4 = 3, its transparent colour.
      for (int x = 0; x < f.width; ++x) row[static_cast<std::size_t>(x)] = static_cast<GifPixelType>((x + y + index) % 4);
      EGifPutLine(gif, row.data(), f.width);
    }
    ++index;
  }
  // Closing writes the GIF trailer, so the bytes are complete only after this call. giflib made
  // its own copy of the colour map, which is why ours is freed separately.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

// Red grows from left to right and green from top to bottom. With alpha, columns beyond w / 2 are
// half transparent: for w = 12 those are columns 7 to 11.
std::shared_ptr<pf::gfx::Image> samplePicture(int w, int h, bool alpha) {
  pf::gfx::Image::Pixels px(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<std::size_t>(y) * w + x] =
          pf::gfx::Color::rgba(double(x) / w, double(y) / h, 0.4, alpha && x > w / 2 ? 0.5 : 1.0).premultipliedARGB();
  return pf::gfx::Image::create(w, h, std::move(px), alpha);
}

}  // namespace

void pictures() {
  std::map<std::string, Bytes> files;
  if (auto png = pf::gfx::encodePNG(*samplePicture(12, 9, true))) files["picture.png"] = *png;
  if (auto jpeg = pf::gfx::encodeJPEG(*samplePicture(16, 16, false), 0.7)) files["picture.jpg"] = *jpeg;
  files["animated.gif"] = animatedGif();
  for (const auto& [name, bytes] : files) {
    int error = 0;
    // Each picture is decoded again as a check. A failure is reported, but the seed is still
    // written.
    if (!pf::gfx::decodeImage(bytes, &error)) problem(name + " does not decode: " + std::to_string(error));
    write("gfx_image_decode_fuzz", name, bytes);
  }
  // Image cache files: a raw picture (type 8), a face icon (type 0) and a thumbnail.
  write("image_cache_file_fuzz", "raw.jpg", join({8, 0}, files["picture.jpg"]));
  // For a name that has no picture, operator[] yields empty bytes, and the seed then holds just
  // its two lead bytes.
  write("image_cache_file_fuzz", "face.png", join({0, 0}, files["picture.png"]));
  write("image_cache_file_fuzz", "thumb.gif", join({4, 150}, files["animated.gif"]));
  // Uploads to the sample service (selector 1).
  for (const auto& [name, bytes] : files) write("sample_request_fuzz", "upload." + name, join({1}, bytes));
  // Uploads larger than the sizes their copies are made at (50 and 150).
  if (auto png = pf::gfx::encodePNG(*samplePicture(160, 90, true)))
    write("sample_request_fuzz", "upload.copied.png", join({1}, *png));
  if (auto jpeg = pf::gfx::encodeJPEG(*samplePicture(200, 120, false), 0.7))
    write("sample_request_fuzz", "upload.copied.jpg", join({1}, *jpeg));
  // Here only the height exceeds the two copy sizes, as the width of 48 is below both.
  if (auto jpeg = pf::gfx::encodeJPEG(*samplePicture(48, 180, false), 0.7))
    write("sample_request_fuzz", "upload.copied_upright.jpg", join({1}, *jpeg));
}

}  // namespace fuzz_corpus
