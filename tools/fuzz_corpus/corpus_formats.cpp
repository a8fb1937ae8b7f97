// Seeds of the platform and foundation formats, audio and theme texts, other
// texts from outside, the previous version's files and kept rows.
#include "CorpusCommon.h"

namespace fuzz_corpus {

// ---- The platform and foundation formats ------------------------------------------------

void smallFormats() {
  using namespace pf::core;
  // One value of each of several kinds, with a list that nests a dictionary, so both the property
  // list seed and the archive seed below reach the nested cases. The data bytes include 0 and 255,
  // the two ends of a byte.
  Dictionary sample{{"name", Value(kSampleText)},
                    {"count", Value(42)},
                    {"ratio", Value(0.25)},
                    {"on", Value(true)},
                    {"data", Value(Bytes{0, 1, 2, 255})},
                    {"when", Value(Date{1.0e9})},
                    {"list", Value(Array{Value(1), Value("two"), Value(Dictionary{{"k", Value("v")}})})}};
  if (auto text = writePropertyList(Value(sample))) {
    write("plist_reader_fuzz", "sample.plist", bytesOf(*text));
  } else {
    problem("the sample property list does not write");
  }
  // The archive is itself a property list value, so it goes through writePropertyList() like the
  // plain sample before it becomes bytes.
  Value archive;
  if (archiveValue(Value(sample), archive) == kArchiveOk) {
    if (auto text = writePropertyList(archive)) write("keyed_archive_fuzz", "sample.archive", bytesOf(*text));
  } else {
    problem("the sample does not archive");
  }
  // The texts hold characters that do not suit a file name, so the decimal hash of each text names
  // its seed. The hash belongs to the standard library in use, so another library may give other
  // names. The three texts cover plain arguments with an escaped percent sign, numbered arguments,
  // and widths and precisions.
  for (const char* fmt : {"%@ has %d new (%lld) %%", "%1$@ %2$d %3$@", "%s %x %.2f %5@ %-3d"})
    write("format_fuzz", std::to_string(std::hash<std::string>{}(fmt)), bytesOf(fmt));

  // "ipData": command servers (selector 1) at two addresses, image servers
  // (selector 2) at one.
  write("ip_data_fuzz", "servers",
        {2, 0, 1, 2, 127, 0, 0, 1, 0, 0, 0x1f, 0x90, 10, 0, 0, 2, 0, 0, 0, 80, 0, 2, 1, 10, 0, 0, 3, 0, 0, 0, 80});

  // A zlib answer, limit 64 KiB.
  const Bytes plain = bytesOf(std::string(kSampleText) + kSampleText + kSampleText);
  // compressBound() gives the largest size the packed text can need, so the buffer is big enough
  // whatever the input. compress2() takes that capacity in size and replaces it with the number of
  // bytes it really wrote.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes packed(size);
  if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9) == Z_OK) {
    // Cuts off the unused tail of the buffer, which would otherwise follow the stream as zero
    // bytes.
    packed.resize(size);
    write("foundation_inflate_fuzz", "text.z", join({0xff, 0xff}, packed));
  }
}

// ---- Audio and theme texts --------------------------------------------------------------

// The MP3 fixtures of the audio tests (tools/mp3_tones) behind the stream
// target's two control bytes: whole, in pieces, in pieces with breaks.
void audioAndThemes() {
  // NR_FIXTURE_DIR comes from the build and has to be a string naming the folder that holds
  // "music".
  const fs::path music = fs::path(NR_FIXTURE_DIR) / "music";
  struct Mp3Seed {
    const char* file;
    std::uint8_t piece, breaks;
  };
  // The two numbers become the first two bytes of the seed: tone_short.mp3 is stored as 17, 0x22
  // and then the file's own bytes. Zeros mean the whole file without breaks.
  for (const Mp3Seed& seed : {Mp3Seed{"tone_cbr.mp3", 0, 0}, Mp3Seed{"tone_vbr_id3.mp3", 64, 0},
                              Mp3Seed{"tone_short.mp3", 17, 0x22}, Mp3Seed{"tone_cbr_id3.mp3", 200, 0x81}}) {
    std::ifstream in(music / seed.file, std::ios::binary);
    const Bytes mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty, so this one size check catches missing files as
    // well as stubs. The other fixtures are still written.
    if (mp3.size() < 1000) {
      problem(std::string("missing MP3 fixture ") + seed.file);
      continue;
    }
    write("media_mp3_stream_fuzz", seed.file, join({seed.piece, seed.breaks}, mp3));
  }

  // Voice clips: the "#!AMR\n" head and a rising tone in every mode, and
  // the same frames with stray bytes between them.
  pf::media::AmrNbEncoder encoder;
  // Both clips start with the same six-byte head and receive the same frames; only noisy gets the
  // extra bytes.
  Bytes clip = bytesOf("#!AMR\n"), noisy = clip;
  std::int16_t samples[pf::media::kAmrNbFrameSamples];
  // With frame % 8 as the mode, 24 frames go through the eight modes three times.
  for (int frame = 0; frame < 24; ++frame) {
    // The step per sample grows with the frame, from 0.05 radians in frame 0 to 0.28 in frame 23.
    // At the 8000 samples a second of narrowband AMR that is a rise from about 64 Hz to about 357
    // Hz. The peak of 8000 stays well inside 16 bits.
    for (int i = 0; i < pf::media::kAmrNbFrameSamples; ++i)
      samples[i] = static_cast<std::int16_t>(8000 * std::sin((frame * 160 + i) * (0.05 + frame * 0.01)));
    std::uint8_t out[pf::media::kAmrNbMaxFrameBytes];
    // The same encoder object is used for the whole clip, so the frames form one continuous
    // stream. The result n is the number of bytes of out that are filled, which differs between
    // modes.
    const int n = encoder.encode(frame % 8, samples, out);
    // Leaving the loop does not drop the clips: the frames encoded so far are still written below.
    if (n <= 0) {
      problem("the voice encoder fails");
      break;
    }
    clip.insert(clip.end(), out, out + n);
    noisy.insert(noisy.end(), out, out + n);
    // Frame 1 adds 0x08, where a good speech frame of that type would start with 0x0C. The largest
    // value is 23 * 8 = 184, so the cast loses nothing.
    noisy.push_back(static_cast<std::uint8_t>(frame * 8));  // never a speech header: bit 2 clear
  }
  write("private_messages_amr_clip_fuzz", "tone.amr", clip);
  write("private_messages_amr_clip_fuzz", "tone_with_strays.amr", noisy);

  // Theme colour texts behind the alpha byte.
  struct ColorSeed {
    const char* name;
    std::uint8_t alpha;
    const char* text;
  };
  // Besides well-formed texts there is a hex value of 16 digits, far more than a colour needs, and
  // a decimal triple with spaces around one number. Alpha is a byte in front of the text, so a
  // mutation can change it without touching the colour.
  for (const ColorSeed& seed : {ColorSeed{"hex", 255, "0xFF8800"}, ColorSeed{"hex_long", 128, "0x12345678abcdef01"},
                                ColorSeed{"rgb16", 200, "RGB16,ff,80,0a"}, ColorSeed{"rgb10", 64, "RGB10, 255 ,128,0"},
                                ColorSeed{"named", 255, "lightGrayColor"}, ColorSeed{"clear", 10, "clearColor"}})
    write("settings_theme_color_fuzz", seed.name, join({seed.alpha}, bytesOf(seed.text)));
}

// ---- Other texts from outside: web pages' parts, server replies, links, theme tables ------

void outsideTexts() {
  using namespace pf::core;
  // The music server's Content-Range values.
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"plain", "bytes 0-1023/4096"}, {"tail", "bytes 4096-8191/8192"}, {"unknown_total", "bytes 100-199/*"},
           {"spaced", "bytes  12 - 34 / 56"}, {"huge", "bytes 0-9223372036854775807/99999999999999999999"}})
    write("music_content_range_fuzz", name, bytesOf(text));

  // The web view: a Content-Type value (its length first) and a page.
  auto charsetSeed = [](const std::string& contentType, const std::string& page) {
    // The length is a single byte, so a Content-Type passed here must stay within 255 characters
    // or the split would land in the wrong place. "text/html" gives 9, then its nine characters,
    // then the page.
    return join({static_cast<std::uint8_t>(contentType.size())}, bytesOf(contentType + page));
  };
  // The body bytes are GBK text and not valid UTF-8, so they read properly only if the charset in
  // the meta tag is found.
  write("web_charset_fuzz", "meta_gbk",
        charsetSeed("text/html", "<html><head><meta charset=\"gbk\"></head><body>\xc4\xe3\xba\xc3</body></html>"));
  // Here the charset sits inside the content attribute of an http-equiv tag, and the byte pair
  // after it is a single Big5 character.
  write("web_charset_fuzz", "http_equiv_big5",
        charsetSeed("text/html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Big5\">\xa7\x41"));
  // The charset comes from the Content-Type value, in quotes, and the page itself names none.
  write("web_charset_fuzz", "reply_utf8", charsetSeed("text/html; charset=\"UTF-8\"", "<p>\xe4\xbd\xa0\xe5\xa5\xbd</p>"));
  // A style sheet instead of a page, with one byte above 0x7F that is a letter in Latin-1 but
  // broken as UTF-8.
  write("web_charset_fuzz", "reply_latin1", charsetSeed("text/css;charset=ISO-8859-1", "p { content: \"\xe9\" }"));
  // The base goes first behind its length, which again has to fit one byte. The base of the first
  // seed below has 26 characters, so that seed starts with 26 and the reference begins at byte 27.
  auto addressSeed = [](const std::string& base, const std::string& reference) {
    return join({static_cast<std::uint8_t>(base.size())}, bytesOf(base + reference));
  };
  write("web_address_fuzz", "relative", addressSeed("http://a.example/b/c/d;p?q", "../g?y#s"));
  write("web_address_fuzz", "dots", addressSeed("https://a.example/b/c/", "./../../../x/./y/../z"));
  // A reference that starts with two slashes keeps only the scheme of the base and brings its own
  // host and port.
  write("web_address_fuzz", "network_path", addressSeed("http://a.example/b", "//other.example:8080/p?q=1"));
  // Covers a file address with a host name, an escaped space and an escaped zero byte, which would
  // end a C string early if decoded carelessly.
  write("web_address_fuzz", "file", addressSeed("file:///var/x/index.html", "file://localhost/a%20b/c%00d"));
  // Mixed case in scheme and host, a user name and an explicit default port in the base. The
  // reference has a scheme of its own and no path to merge.
  write("web_address_fuzz", "schemes", addressSeed("HTTP://User@A.Example:80/", "JavaScript:alert(1)"));
  // Mixes shorthands, child and descendant selectors, attribute and pseudo-class selectors, and a
  // media block, so mutations start from many branches of the grammar.
  write("web_style_sheet_fuzz", "rules",
        bytesOf("@import url(\"b.css\");\nbody.c { margin: 4px; font: 12px/1.5 serif }\n#d > .x p em { color: #f80 }\n"
                "div div div span { width: 50%; display: inline-block }\nul li:first-child { list-style: square }\n"
                "td[colspan] { border: 1px solid red; padding: 2px 3px }\na:hover { text-decoration: underline }\n"
                "@media screen and (max-width: 600px) { p { font-size: 200% } }\n"));
  // Every sheet the fuzz target is asked for is the input again: imports of
  // itself, of each other and of one sheet twice.
  write("web_style_sheet_fuzz", "imports_itself", bytesOf("@import url(\"a.css\");"));
  // The imports use both a bare and a quoted url() form, one of them with a medium, and b.css
  // appears twice. The rule after them shows whether parsing goes on past the imports.
  write("web_style_sheet_fuzz", "imports_each_other",
        bytesOf("@import url(b.css);@import url('c.css') screen;@import url(b.css);\n#d .x{color:#080}"));
  // Lengths that are huge, in exponent form, negative or zero, so that layout sums are tried at
  // their extremes.
  write("web_style_sheet_fuzz", "sizes",
        bytesOf("p { width: 999999px; height: 1e9px; line-height: -3; font-size: 10000pt }\n"
                "table { border-spacing: 999px; } td { white-space: pre; max-width: 0 }"));

  // The video upload server's replies.
  write("logic_video_reply_fuzz", "pre_upload",
        bytesOf("<?xml version=\"1.0\"?><root><em>0</em><msg>ok</msg><vid>v123</vid><fid>f456</fid></root>"));
  // The number has spaces around it and a minus sign, and the message has an entity to be
  // replaced.
  write("logic_video_reply_fuzz", "failure", bytesOf("<root><em> -12 </em><msg>bad &amp; worse</msg></root>"));
  // The text of vid arrives as three pieces, the middle one in a CDATA section, and in XML they
  // join to "123". The other elements sit at a different depth.
  write("logic_video_reply_fuzz", "nested",
        bytesOf("<a><b><vid>1<![CDATA[2]]>3</vid><c><fid>x</fid><em>7</em></c></b></a>"));
  // The value exists only through an entity declared in the document itself, so it depends on how
  // the parser treats such declarations.
  write("logic_video_reply_fuzz", "doctype",
        bytesOf("<!DOCTYPE r [<!ENTITY e \"big\">]><r><vid>&e;</vid></r>"));
  // The first number, 20 nines, is above the largest unsigned 64-bit value. After it come an empty
  // element, a hex form and a self-closing tag.
  write("logic_video_reply_fuzz", "em_out_of_range",
        bytesOf("<r><em>99999999999999999999</em><em></em><em>0x1</em><msg/></r>"));

  // Banner and push links.
  for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
           {"profile", "CorvanePelto://personaldetail?accountid=alice"},
           {"topic", "corvanepelto://TopicDetail/?topic=%E5%A4%A9%E6%B0%94&x=1#frag"},
           {"web", "CorvanePelto://appwebview?title=T&url=https://a.example/p?x=1&sid=0"},
           {"escapes", "CorvanePelto://edit?text=%41%zz&content=%E4%BD%A0&=&a=b=c"},
           {"web_address", "https://pl.example/page?sid=&q=1"},
           // Raw bytes past U+10FFFF in a value (once taken as text).
           {"past_unicode", "CorvanePelto://appwebview?title=T&x=\xF6\x8D\x9E\x98&url=h"}})
    write("app_shell_banner_link_fuzz", name, bytesOf(text));

  // Theme tables: the list (its length first, two bytes) and the theme's config.
  Dictionary themes{{"default", Value(Dictionary{{"DownLoadFlag", Value(false)},
                                                 {"Path", Value("Theme/default")},
                                                 {"Version", Value("3.0.0")}})},
                    {"t", Value(Dictionary{{"DownLoadFlag", Value(true)},
                                           {"Path", Value("Theme/t")},
                                           {"Version", Value("3.0.0")}})}};
  // The keys a, b and navBarColor recur in the odd tables below, so the same lookups meet good and
  // bad values. One picture path already climbs out of its folder, and one key carries the @2x
  // suffix.
  Dictionary config{{"Color", Value(Dictionary{{"a", Value("0xFF8800")},
                                               {"b", Value("RGB16,ff,80,0a")},
                                               {"navBarColor", Value("RGB10,255,128,0")}})},
                    {"Image", Value(Dictionary{{"a", Value("a.png")},
                                               {"b", Value("../../escape.png")},
                                               {"navBarColor@2x", Value("nav@2x.png")}})}};
  // Odd tables: colours that are no text or no colour, pictures that name the
  // config itself (a file that is there but no picture), nothing, or a way out.
  Dictionary oddConfig{{"Color", Value(Dictionary{{"a", Value(std::int32_t{5})},
                                                  {"b", Value(Array{Value("0xFF8800")})},
                                                  {"navBarColor", Value("RGB10,999,-1,nan")}})},
                       {"Image", Value(Dictionary{{"a", Value("config.plist")},
                                                  {"b", Value("")},
                                                  {"navBarColor", Value("sub/../../x.png")}})}};
  // Version is passed as a Value and not as text so that a seed can give it another type:
  // "old_version" stores the number 3 where the others store "3.0.0".
  auto themeList = [](const char* path, const Value& version) {
    return Dictionary{{"t", Value(Dictionary{{"DownLoadFlag", Value(true)}, {"Path", Value(path)},
                                             {"Version", version}})}};
  };
  // Each table is written once here and then appended to the seeds that need it.
  const auto table = writePropertyList(Value(config));
  const auto oddTable = writePropertyList(Value(oddConfig));
  // Every seed below needs one of these two texts, so there is nothing to write without them. This
  // is the last part of the function, so returning skips no other seeds.
  if (!table || !oddTable) {
    problem("the theme tables do not write");
    return;
  }
  // "t" sorts after "default": the account's theme index 0 picks "default",
  // so the downloaded one is also written as the only theme.
  const std::pair<const char*, std::optional<std::string>> seeds[] = {
      {"two_themes", writePropertyList(Value(themes))},
      {"downloaded", writePropertyList(Value(themeList("Theme/t", Value("3.0.0"))))},
      {"odd_tables", writePropertyList(Value(themeList("Theme/t", Value("3.0.0"))))},
      {"folder_outside", writePropertyList(Value(themeList("Theme/../..", Value("3.0.0"))))},
      {"old_version", writePropertyList(Value(themeList("Theme/t", Value(std::int32_t{3}))))}};
  for (const auto& [name, list] : seeds) {
    // A list longer than 65535 bytes would not fit the two length bytes, and its length would be
    // cut to a wrong one.
    if (!list || list->size() > 0xffff) {
      problem(std::string("the theme list ") + name + " does not write");
      continue;
    }
    // High byte first: a list of 600 bytes, 0x0258, gives 0x02 and 0x58. The second cast keeps
    // just the low eight bits.
    Bytes seed = {static_cast<std::uint8_t>(list->size() >> 8), static_cast<std::uint8_t>(list->size())};
    // The string_view makes this compare characters; == on the bare pointer would compare
    // addresses. Only "odd_tables" gets the odd config, so the other seeds vary the list alone.
    const Bytes body = bytesOf(*list + (std::string_view(name) == "odd_tables" ? *oddTable : *table));
    seed.insert(seed.end(), body.begin(), body.end());
    write("settings_theme_table_fuzz", name, seed);
  }
}

// ---- The previous version's files ------------------------------------------------------

namespace {

// A database made with plain statements, as the previous version laid it out
// (no encoder of this program writes that layout).
Bytes oldDatabase(const fs::path& path, const std::vector<std::string>& statements) {
  // Returns the file's bytes, or nothing if the database cannot be opened. The caller then still
  // writes a seed, made of just its selector byte.
  fs::create_directories(path.parent_path());
  // A file left by an earlier run would make the "create table" statements fail and keep its old
  // rows.
  fs::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed too;
    // closing a null one does nothing.
    sqlite3_close(db);
    problem("cannot make " + path.string());
    return {};
  }
  // A failing statement is reported with its text and the rest still run. No transaction is
  // opened, so each statement is committed by itself.
  for (const auto& sql : statements) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      problem(sql + ": " + (error ? error : "?"));
      // The message was allocated by SQLite and so must be released by sqlite3_free(), not free().
      sqlite3_free(error);
    }
  }
  // The file is read only after the connection is closed, so nothing of the database is still held
  // by SQLite.
  sqlite3_close(db);
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// The first byte of each seed tells the layouts apart: 0 for the later one, 1 for the oldest, 2
// for the account table.
void oldData() {
  // The databases are built in a folder beside the target folders, so the raw files do not end up
  // among the seeds.
  const fs::path work = gOut / ".work" / "old-data";
  // The three rows inserted with this layout differ in what is absent: one is complete, one has no
  // picture, and one has no text and a picture path that leads upwards.
  const std::string drafts =
      "create table Drafts (content text, imagePath text, saveDateDouble real, latitude real, longitude real,"
      " realType integer)";
  // Just the column list, because RecentFans and RecentFollowers share it under different table
  // names.
  const std::string contacts = "(accountId text, nickName text, faceUrl text, isVIP integer, accessTime real)";
  write("old_data_migration_fuzz", "later.db",
        join({0}, oldDatabase(work / "later.db",
                              {drafts,
                               "insert into Drafts values ('草稿', '/var/old/draftImage/pic1.png', 1600000000.5,"
                               " 39.9, 116.4, 0)",
                               "insert into Drafts values ('being sent', null, 1600000001, 0, 0, 1)",
                               "insert into Drafts values (null, '../x.png', 1600000002, 0, 0, 0)",
                               "create table RecentFans " + contacts,
                               "insert into RecentFans values ('fan1', 'Fan', 'http://f/1', 1, 1500000000.25)",
                               "create table RecentFollowers " + contacts,
                               "insert into RecentFollowers values ('idol1', 'Idol', 'http://f/i', 0, 1500000002)"})));
  // Drafts is a view here, not a table: its columns are computed from t, and the two rows of t
  // become two drafts with the text "v" and the times 1 and 2.
  write("old_data_migration_fuzz", "later-view.db",
        join({0}, oldDatabase(work / "later-view.db",
                              {"create table t (x integer)", "insert into t values (1), (2)",
                               "create view Drafts as select 'v' as content, null as imagePath, x as saveDateDouble,"
                               " 0 as latitude, 0 as longitude, 0 as realType from t"})));
  // The two drafts belong to different authors, and only the first has a picture number other than
  // 0.
  write("old_data_migration_fuzz", "oldest.db",
        join({1}, oldDatabase(work / "oldest.db",
                              {"create table draft (authorID integer, content text, updatedDate integer,"
                               " localImageName integer, latitude real, longitude real, msgType integer)",
                               "insert into draft values (10001, 'oldest', 1300000000, 7, 39.9, 116.4, 1)",
                               "insert into draft values (55555, 'another author', 1300000001, 0, 1, 1, 1)"})));
  // The second account has no name, only a number and an email, so a reader must cope with null in
  // that column.
  write("old_data_migration_fuzz", "accounts.db",
        join({2}, oldDatabase(work / "accounts.db",
                              {"create table Accountsv1 (uin integer, account text, email text)",
                               "insert into Accountsv1 values (20002, 'bobby', 'b@example.org')",
                               "insert into Accountsv1 values (30003, null, 'carol@example.org')"})));
}

// Changes to kept rows ([table][column][row][kind][length][bytes], see
// fuzz/storage/kept_rows_fuzz.cpp) and profile files.
void keptRowsAndProfiles() {
  // The length is one byte, so a value must not exceed 255 bytes. change(0, 7, 1, 2,
  // "../bystander.png") gives 0, 7, 1, 2, 16 and then the 16 characters.
  const auto change = [](std::uint8_t table, std::uint8_t column, std::uint8_t row, std::uint8_t kind,
                         const std::string& value) {
    Bytes out = {table, column, row, kind, static_cast<std::uint8_t>(value.size())};
    out.insert(out.end(), value.begin(), value.end());
    return out;
  };
  // An empty input is a seed too: it stands for no change at all.
  write("kept_rows_fuzz", "unchanged", Bytes{});
  // Steps through columns 0, 7, 14, 21, 28 and 35, which gives twelve seeds. std::to_string() sees
  // the column as an int, so the names hold digits and not a raw character.
  for (std::uint8_t column = 0; column < 40; column += 7) {
    write("kept_rows_fuzz", "draft_text_" + std::to_string(column), change(0, column, 1, 2, "../bystander.png"));
    write("kept_rows_fuzz", "message_blob_" + std::to_string(column), change(3, column, 0, 3, "\xff\xfe\x00x"));
  }
  // Two changes in one seed. Both values are empty, so each takes five bytes with length 0, and
  // the second starts straight after the first.
  Bytes copies = change(3, 0, 1, 5, "");
  const Bytes nulls = change(2, 1, 0, 4, "");
  copies.insert(copies.end(), nulls.begin(), nulls.end());
  write("kept_rows_fuzz", "copied_and_null", copies);
  // Read with the low byte first, these eight bytes are 9223372036854775807, the largest signed
  // 64-bit number.
  write("kept_rows_fuzz", "huge_number", change(1, 2, 0, 0, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8)));

  // Opens the plist and its dictionary; each text below adds its keys and has to close both
  // itself.
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  // Every value is a string, so numbers must be parsed from text. The last is the lowest signed
  // 64-bit number, whose negation does not fit the type.
  write("settings_user_profile_file_fuzz", "texts",
        bytesOf(head + "<key>kYLKD_PAD_KEY_Timestamp</key><string>1700000000</string>\n<key>kYLKD_PAD_KEY_ShieldBlankRelay</key>"
                       "<string>1</string>\n<key>kYLKD_PAD_KEY_UserFlagSwitch</key><string>-9223372036854775808</string>\n"
                       "</dict>\n</plist>\n"));
  // The same keys with other types. 1e300 is outside the range of any 64-bit integer, 4294967297
  // is 2^32 + 1 and would become 1 if cut to 32 bits, and the flag is a boolean.
  write("settings_user_profile_file_fuzz", "numbers",
        bytesOf(head + "<key>kYLKD_PAD_KEY_Timestamp</key><real>1e300</real>\n<key>kYLKD_PAD_KEY_ShieldBlankRelay</key><integer>4294967297"
                       "</integer>\n<key>kYLKD_PAD_KEY_UserFlagSwitch</key><true/>\n</dict>\n</plist>\n"));
  // Not a property list but a bare number with spaces, a plus sign and leading zeros. Its value,
  // 12345678901234567890, is too large for a signed 64-bit integer but fits an unsigned one.
  write("settings_user_profile_file_fuzz", "value_text", bytesOf("  +00012345678901234567890"));
}

}  // namespace fuzz_corpus
