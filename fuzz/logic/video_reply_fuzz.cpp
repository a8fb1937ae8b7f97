// The video upload server's XML reply comes from outside: any bytes parse or
// are refused without a fault (a document type declaration is refused); a
// refused reply leaves every field empty, and "em" is an integer only when
// its whole text is one.
//
// Input: the reply's body.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "logic/NRVideoUploadManager.h"

using nrfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pf::core::Bytes body(data, data + size);
  NRVideoUploadManager::Reply reply;
  reply.vid = "left over";
  const bool parsed = NRVideoUploadManager::parseReply(body, reply);
  if (!parsed) {
    check(reply.vid.empty() && reply.fid.empty() && reply.msg.empty() && !reply.hasEm, "a refused reply kept fields");
    return 0;
  }
  check(!reply.emIsInteger || reply.hasEm, "an integer em without em");
  check(reply.emIsInteger || reply.em == 0, "an em value that is not an integer");
  return 0;
}
