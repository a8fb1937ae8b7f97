// What a client sends the sample service, read as the service reads it.
//
// Input: byte 0 even: the bytes of one connection, requests one after
// another, each read by the service's HTTP reader (at most 1 MiB of body)
// and its body decoded as a command packet (envelope, cipher, attributes);
// byte 0 odd: an uploaded picture, checked as before it is kept (header
// sizes, GIF blocks, JPEG scans, then a decode under small limits) and,
// once taken, made at two of the sizes the client asks for: a copy of a
// picture larger than the size asked is a PNG or JPEG whose longer side (as
// shown) is at most that size.
// Nothing may crash, read past the data or loop: each request read takes
// bytes off the connection.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SamplePictures.h"
#include "SampleUploads.h"
#include "loopback/command_server.h"
#include "loopback/http_server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    const std::vector<std::uint8_t> picture(data + 1, data + size);
    sample::UploadLimits limits;
    limits.maxBytes = 1 << 20;
    limits.maxSide = 512;
    limits.maxPixels = 512 * 512;
    limits.maxJpegScans = 16;
    if (sample::checkUploadedPicture(picture, limits)) return 0;
    const int side = sample::scaledSide(picture);
    for (const int size : {50, 150}) {
      const auto copy = sample::pictureAtSize(picture, size);
      if (side <= size || copy == picture) continue;  // fits, or kept as it is
      const std::string type = sample::pictureType(copy);
      nrfuzz::check(type == "image/png" || type == "image/jpeg", "a copy is neither a PNG nor a JPEG");
      const int made = sample::scaledSide(copy);
      nrfuzz::check(made > 0 && made <= size, "a copy is larger than the size asked");
    }
    return 0;
  }
  std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
  for (;;) {
    nrloop::HttpRequestRecord record;
    std::size_t announced = 0;
    const std::size_t before = in.size();
    const auto read = nrloop::parseHttpRequest(in, record, 1 << 20, &announced);
    if (read != nrloop::HttpParse::Complete) {
      if (read == nrloop::HttpParse::Incomplete && announced > (1u << 20)) std::abort();
      break;
    }
    if (in.size() >= before) std::abort();
    (void)record.path();
    (void)record.header("Connection");
    const nrloop::CommandRecord command = nrloop::CommandServer::decode(record);
    if (command.body) (void)command.body->names();
  }
  return 0;
}
