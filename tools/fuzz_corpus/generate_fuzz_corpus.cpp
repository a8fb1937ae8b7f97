// Writes the seed corpus of every fuzz target, each input made with the
// system's own encoders in the layout its target reads:
//   generate_fuzz_corpus <folder>
// makes <folder>/<target>/<seed> for every target under fuzz/. Command
// answers are checked against the command coder before they are written, so
// a seed that the client would refuse is reported, not kept.

#include "CorpusCommon.h"

using namespace fuzz_corpus;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: generate_fuzz_corpus <folder>\n";
    return 2;
  }
  gOut = argv[1];
  fs::create_directories(gOut);
  // The command cipher's filler, as the targets draw it, so those seeds are
  // the same on every run (the location cipher draws its own).
  nrfuzz::fixRandomBytes();
  commandAnswers();
  messageRecords();
  pageTexts();
  objectStore();
  locationSdk();
  pictures();
  smallFormats();
  oldData();
#ifdef NR_FUZZ_SAMPLE_SERVICE
  replyHeads();
  sampleRequests();
  commandHeads();
  musicAnswers();
#endif
  audioAndThemes();
  outsideTexts();
  keptRowsAndProfiles();
  fs::remove_all(gOut / ".work");
  if (gProblems) {
    std::cerr << "generate_fuzz_corpus: " << gProblems << " problem(s)\n";
    return 1;
  }
  return 0;
}
