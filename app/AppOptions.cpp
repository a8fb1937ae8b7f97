/*
 * Builds one options value from the process environment and the argument list. The environment is
 * read first and the arguments after it, so an argument replaces what its variable gave. The
 * server check and the default page list wait until both sources are in, because they judge the
 * final values. The first problem found ends the parse with a message and no options, so a caller
 * never gets a half-filled result.
 */
#include "AppOptions.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Empty items are dropped: "home,,search" gives two entries and "," gives none, which parse then
// treats as if no pages were chosen.
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// "host:port" with a port from 1 to 65535 and a host of letters, digits,
// dots and dashes.
bool validServer(const std::string& server) {
  // The last colon splits host from port. In "a:b:80" the host is therefore "a:b", and the loop
  // below rejects it for its colon.
  const auto colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == server.size()) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = server[i];
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for bytes above 127.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  }
  const std::string port = server.substr(colon + 1);
  // Letting through at most five digits keeps signs, spaces and overflow away from strtol. "70000"
  // passes here and fails the range test below, while "-1" stops here.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  const long n = std::strtol(port.c_str(), nullptr, 10);
  return n >= 1 && n <= 65535;
}

}  // namespace

const std::vector<std::string>& AppOptions::knownPages() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The order counts: it is the order of a run without --pages.
  static const std::vector<std::string> pages = {"home", "mentions", "messages", "profile", "search", "hall"};
  return pages;
}

// The page names are spelled out by hand here, so a change to knownPages needs the same change in
// this text.
const char* AppOptions::usage() {
  return "usage: microblog_pad [--help] [--server <host:port>] [--headless] [--account <name>]\n"
         "                     [--password-file <file>] [--pages <page,...>] [--out <folder>] [--post <text>]\n"
         "                     [--settle <seconds>] [--timing] [--inspect <file>]\n"
         "  without a display (or with --headless) the program logs in, writes each page as\n"
         "  <out>/<page>_portrait.png and <out>/<page>_landscape.png and exits\n"
         "  pages: home, mentions, messages, profile, search, hall (default: all)\n"
         "  --timing: once the first home page is drawn, prints the seconds to it and the marks of each step\n"
         "  --inspect: a windowed run keeps a description of what its window shows (pages, views,\n"
         "  frames, texts, alerts, keyboard) in <file> as JSON, rewritten whenever it changes\n"
         "environment:\n"
         "  NR_HOME           the data folder (default: microblog-pad in $XDG_DATA_HOME, else\n"
         "                    ~/.local/share/microblog-pad); it must be writable\n"
         "  NR_SERVER         as --server\n"
         "  NR_HEADLESS=1     as --headless\n"
         "  NR_PASSWORD       the account's password for a headless login\n"
         "  NR_INSPECT        as --inspect\n"
         "  NR_DEBUG=1        prints debug lines (the location library's log, the headless run's\n"
         "                    home-shown and home-top lines)\n"
         "  NR_CA_FILE        a PEM file of the certificate authorities HTTPS trusts, in place of the system's\n"
         "  NR_NETWORK        the network type: wifi (default), cellular or none\n"
         "  NR_POSITION       the device position: <lat>,<lon>,<accuracy>[,<altitude>], or denied,\n"
         "                    unavailable or disabled (default: unavailable)\n"
         "  NR_POSITION_FILE  a property-list file holding the position (when NR_POSITION is not set)\n"
         "  NR_AUDIO_SINK     where sound goes: auto (default: the sound device where one opens), null\n"
         "                    or wav:<file>\n"
         "  NR_AUDIO_INPUT    the voice input: tone:<Hz> (default tone:440), pcm:<file> or silence\n"
         "  NR_MUSIC_FOLDER   the music library's folder (default: Music in the data folder)\n"
         "  NR_PHOTO_LIBRARY  the photo library's folder (default: Pictures in the data folder)\n"
         "  NR_BUNDLE_DIR     the folder of the program's resources (default: resources beside the\n"
         "                    program, else the source tree's app/resources)\n"
         "  DISPLAY, WAYLAND_DISPLAY  the desktop the window opens on (neither: headless)\n"
         "  NR_RUN_DIR is read by scripts/run.sh, not by the program: the folder that holds the data\n"
         "  folder, the sample service's data and the pages of a run (default: build/run)\n";
}

std::optional<AppOptions> AppOptions::parse(int argc, char** argv, std::string* error) {
  AppOptions o;
  // A variable set to an empty string counts as unset, here and for the other text variables.
  if (const char* s = std::getenv("NR_SERVER"); s && *s) o.server = s;
  // Exactly "1" switches this on; "true" or "yes" changes nothing. No argument switches it off
  // again.
  if (const char* h = std::getenv("NR_HEADLESS"); h && std::string(h) == "1") o.headless = true;
  if (const char* p = std::getenv("NR_PASSWORD"); p && *p) o.password = p;
  if (const char* f = std::getenv("NR_INSPECT"); f && *f) o.inspect = f;
  if (const char* d = std::getenv("NR_DEBUG"); d && std::string(d) == "1") o.debug = true;
  // Lets each failing check report and leave in one return statement. A null error pointer is
  // allowed and just loses the message.
  auto fail = [&](const std::string& what) -> std::optional<AppOptions> {
    if (error) *error = what;
    return std::nullopt;
  };
  if (const char* c = std::getenv("NR_PLANTED_CRASH"); c && *c) {
    const std::string kind = c;
    if (kind != "main-loop" && kind != "worker") return fail("NR_PLANTED_CRASH wants main-loop or worker, not " + kind);
    o.plantedCrash = kind;
  }
  if (const char* w = std::getenv("NR_CLOSE_WINDOW_AFTER"); w && *w) {
    char* end = nullptr;
    const double seconds = std::strtod(w, &end);
    // end == w means no number was read, and a character left at end means trailing text, as in
    // "5s". The negated comparison also turns away NaN, which strtod accepts and which a plain "<
    // 0" test would miss.
    if (end == w || *end || !(seconds >= 0)) return fail("NR_CLOSE_WINDOW_AFTER needs a number of seconds");
    o.closeWindowAfter = seconds;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like and moves the loop's index past it, so the
    // value is not read again as an option.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    // Help does not end the loop: a bad argument after it still makes the parse fail.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--timing") {
      o.timing = true;
    } else if (arg == "--server" || arg == "--account" || arg == "--password-file" || arg == "--pages" ||
               arg == "--out" || arg == "--post" || arg == "--settle" || arg == "--inspect") {
      const auto v = value();
      if (!v) return fail(arg + " needs a value");
      if (arg == "--server") o.server = *v;
      else if (arg == "--account") o.account = *v;
      else if (arg == "--out") o.outFolder = *v;
      else if (arg == "--post") o.post = *v;
      else if (arg == "--inspect") o.inspect = *v;
      else if (arg == "--settle") {
        char* end = nullptr;
        o.settle = std::strtod(v->c_str(), &end);
        if (end == v->c_str() || *end || o.settle < 0) return fail("--settle needs a number of seconds");
      } else if (arg == "--pages") {
        // A second --pages replaces the first list. Names given twice stay in it twice.
        o.pages = splitList(*v);
        for (const auto& p : o.pages) {
          bool known = false;
          for (const auto& k : knownPages()) known = known || k == p;
          if (!known) return fail("unknown page: " + p);
        }
      } else {
        std::ifstream in(*v);
        std::string line;
        // An empty file fails here because getline reads nothing, but an empty first line is
        // accepted as an empty password.
        if (!in || !std::getline(in, line)) return fail("cannot read the password file " + *v);
        // getline removes only the newline, so a file with CRLF line ends would otherwise leave a
        // carriage return in the password.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        o.password = line;
      }
    } else {
      return fail("unknown option: " + arg);
    }
  }
  // Checked after the loop, so a malformed NR_SERVER does no harm when --server gives a good one.
  if (o.server && !validServer(*o.server)) return fail("--server wants <host:port>, not " + *o.server);
  if (o.pages.empty()) o.pages = knownPages();
  return o;
}
