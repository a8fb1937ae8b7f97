// Measures a sample service program under the abuse cases of its tests, with
// the same inputs for any build of it: memory (resident peak), processor
// time, time and counts. Only loopback traffic; every loop is bounded.
//
//   nr_sample_abuse_probe <path of nr_sample_service> [case...]
//
// Cases: heads, bodies, handles, pages, passwords, upload, stalledbodies,
// spread, madeup, barelf, timeline, reports, clips, newcodes, places,
// longlinks, refusedlinks, deletions, topics, idlists, search, undeclared,
// pictures, resize, biguploads, bulkcopies, bulkcopies12, floods, uploadflood, topicpics, parkedflood,
// bigreads, newconns, settle, bigbodies, accountsinturn, costlycopies, bystanders, grownstore, room, helduploads,
// unnamedbodies, costlyuploads (all by default), commandcosts (only when named: it grows a store of some 250 MiB). Each case starts the program
// on a fresh data folder and stops it after.

#include "AbuseProbe.h"

using namespace abuse_probe;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: nr_sample_abuse_probe <nr_sample_service> [heads|bodies|handles|pages|passwords|upload|"
                 "stalledbodies|spread|madeup|barelf|timeline|reports|clips|newcodes|places|longlinks|refusedlinks|deletions|topics|idlists|search|undeclared|pictures|resize|biguploads|bulkcopies|bulkcopies12|floods|uploadflood|topicpics|parkedflood|newconns|settle|bigbodies|accountsinturn|costlycopies|bystanders|grownstore|room|helduploads|commandcosts|unnamedbodies|costlyuploads...]\n";
    return 2;
  }
  gProgram = argv[1];
  const std::map<std::string, std::function<void()>> cases = {
      {"heads", heads},         {"bodies", bodies},  {"handles", handles},   {"pages", pages},
      {"passwords", passwords}, {"upload", upload},  {"stalledbodies", stalledBodies}, {"spread", spread},
      {"madeup", madeUp},       {"barelf", bareLf},  {"timeline", timeline},         {"reports", reports},
      {"clips", clips},         {"newcodes", newCodes}, {"places", places},           {"longlinks", longLinks},
      {"refusedlinks", refusedLinks}, {"deletions", deletions},     {"topics", topics},
      {"idlists", idLists},     {"search", topicSearch},   {"undeclared", undeclared}, {"pictures", pictures},
      {"resize", resize},       {"biguploads", bigUploads},
      {"bulkcopies", [] { bulkCopies(4); }}, {"bulkcopies12", [] { bulkCopies(12); }},
      {"floods", floods},       {"uploadflood", uploadFlood}, {"topicpics", topicPictures}, {"parkedflood", parkedFlood},
      {"bigreads", bigReads}, {"newconns", freshConnections}, {"settle", settle}, {"bigbodies", bigBodies},
      {"accountsinturn", accountsInTurn}, {"costlycopies", costlyCopies},
      {"bystanders", bystanders}, {"grownstore", grownStore}, {"room", room},
      {"helduploads", heldUploads}, {"commandcosts", commandCosts},
      {"unnamedbodies", unnamedBodies}, {"costlyuploads", costlyUploads}};
  std::vector<std::string> chosen(argv + 2, argv + argc);
  if (chosen.empty())
    chosen = {"heads",  "bodies", "handles", "pages",   "passwords", "upload", "stalledbodies",
              "spread", "madeup", "barelf",  "timeline", "reports",  "clips",  "newcodes", "places", "longlinks",
              "refusedlinks", "deletions", "topics", "idlists", "search", "undeclared", "pictures", "resize", "biguploads",
              "bulkcopies", "bulkcopies12", "floods", "uploadflood", "topicpics", "parkedflood", "bigreads",
              "newconns", "settle", "bigbodies", "accountsinturn", "costlycopies", "bystanders", "grownstore", "room",
              "helduploads", "unnamedbodies", "costlyuploads"};
  for (const auto& name : chosen) {
    auto it = cases.find(name);
    if (it == cases.end()) return 2;
    std::cout << name << std::endl;
    it->second();
  }
  return 0;
}
