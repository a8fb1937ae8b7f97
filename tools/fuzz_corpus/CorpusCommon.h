/*
 * Seed writers build their bytes in memory, put any selector or length bytes in front with join(),
 * and hand the result to write(), which stores it in a folder named after the target below gOut.
 * gOut has to be set before the first writer runs, since an empty path would put the target
 * folders in the current directory. A step that fails reports through problem(), which only prints
 * and counts, so the remaining seeds are still made. sampleList() starts each structure at depth 0
 * and uses its index as the serial.
 */
#pragma once
// What the seed writers of the fuzz targets share: the output folder, the
// problems counted, writing a seed, and structures filled with sample values.

#include <gif_lib.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ConverterWords.h"
#include "FuzzSetUp.h"
#include "foundation/AccountRecords.h"
#include "foundation/GroupRecords.h"
#include "foundation/MessageRecords.h"
#include "foundation/NRConfig.h"
#include "foundation/PlaceTopicListRecords.h"
#include "foundation/PrivateMessageRecords.h"
#include "location_sdk/AccountKey.h"
#include "location_sdk/BixStream.h"
#include "location_sdk/BundlePacket.h"
#include "location_sdk/EntryptManager.h"
#include "location_sdk/LBSAPIProtocol.h"
#include "location_sdk/LBSAPIProtocolPoi.h"
#include "pf/core/Bundle.h"
#include "pf/core/ClassRegistry.h"
#include "pf/core/KeyedArchive.h"
#include "pf/core/PropertyList.h"
#include "pf/core/Random.h"
#include "pf/core/SecretStore.h"
#include "pf/core/UserDefaults.h"
#include "pf/gfx/Color.h"
#include "pf/gfx/Image.h"
#include "pf/gfx/ImageCodec.h"
#include "pf/media/AmrNbEncoder.h"
#include "protocol/CCrypt.h"
#include "protocol/NRBaseRequest.h"
#include "protocol/NRBaseResponse.h"
#include "protocol/NRCommandSchema.h"
#include "protocol/NRProtocolManager.h"
#include "protocol/ProtocolRegistration.h"
#include "richtext/PageTextCleaner.h"
#include "storage/NRPersistentStore.h"
#include "wire/AttrBundle.h"
#include "wire/BixInputStream.h"
#include "wire/BixOutputStream.h"
#include "wire/Brisel.h"
#include "wire/BundlePacket.h"
#include "wire/Converters.h"
#include "wire/StructInfo.h"
#ifdef NR_FUZZ_SAMPLE_SERVICE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SampleMusic.h"
#include "loopback/command_server.h"
#include "loopback/http_server.h"
#endif

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace fuzz_corpus {

// Being inline, this is one object shared by the source files that include the header, so setting
// it once serves them all.
inline fs::path gOut;
inline int gProblems = 0;

// Does not throw or exit, so the caller must itself skip whatever depended on the failed step.
inline void problem(const std::string& what) {
  std::cerr << "generate_fuzz_corpus: " << what << "\n";
  ++gProblems;
}

// A seed of the same target and name is overwritten, so names must differ within one target.
inline void write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path dir = gOut / target;
  fs::create_directories(dir);
  // The stream is a temporary: it is closed at the end of this statement, so the file can be read
  // back right afterwards.
  std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// For example, join({0}, x) yields a zero byte followed by the bytes of x.
inline Bytes join(std::initializer_list<std::uint8_t> head, const Bytes& rest) {
  Bytes out(head);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Zero bytes inside the string are kept, but a plain literal passed here ends at its first zero
// byte.
inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline Bytes bytesOf(const qor::BixOutputStream& out) { return Bytes(out.data(), out.data() + out.length()); }

// A message text that reaches every kind of element the lexer makes.
const char* const kSampleText = "hi @abc and @x_1 #topic# #墙# [微笑] http://pl.example/abc see 1234567";

void fill(const qor::StructInfo& info, void* object, int depth, int serial);

template <class T>
std::vector<T> sampleList(std::size_t n) {
  // The list gets its full size first, so the addresses given to fill() stay valid through the
  // loop.
  std::vector<T> list(n);
  for (std::size_t i = 0; i < n; ++i) fill(T::info(), &list[i], 0, static_cast<int>(i));
  return list;
}

// The seeds of each group of targets.
void commandAnswers();
void messageRecords();
void pageTexts();
void objectStore();
void locationSdk();
void pictures();
#ifdef NR_FUZZ_SAMPLE_SERVICE
void replyHeads();
void sampleRequests();
void commandHeads();
void musicAnswers();
#endif
void smallFormats();
void audioAndThemes();
void outsideTexts();
void oldData();
void keptRowsAndProfiles();

}  // namespace fuzz_corpus
