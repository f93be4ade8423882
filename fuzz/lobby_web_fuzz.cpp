// Raw lobby web server responses into the web client: the first byte picks
// the request asked, the rest is cut into pieces (a length byte, the bytes)
// that the scripted HTTP hands out one per Poll. Every reply is a word its
// request accepts, with data within the buffer, and the client ends every
// response it reads to the end. Then the escaping: any text decodes within
// the buffer, and up to 341 bytes encode and decode back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "multiplayer/lobby/lobby_web_client.h"
#include "sys/http_fake.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

class Client : public qzLobbyWebClient {
 public:
  void OnReply(const qzWideString& word, const std::vector<uint8_t>& data) override {
    Check(data.size() <= kLobbyEscapeLimit);
    Check(word == expected || word == other);
    ++replies;
  }
  qzWideString expected, other;
  int replies = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  sysFakeHttp http;
  sysSetHttp(&http);
  {
    Client client;
    client.SetServer(u"127.0.0.1", 80);
    switch (data[0] % 4) {
      case 0: client.CreateHost(), client.expected = u"CH_OK", client.other = u"CH_NOTOK"; break;
      case 1: client.GetHosts(), client.expected = client.other = u"GH_OK"; break;
      case 2: client.ClientConnect(1), client.expected = u"CC_OK", client.other = u"CC_NOTOK"; break;
      default: client.ValidateClient(u"1.2.3.4"), client.expected = u"VC_OK", client.other = u"VC_NOTOK"; break;
    }
    const int handle = http.Last();
    int pieces = 0;
    for (size_t at = 1; at < size;) {
      const size_t length = std::min<size_t>(size - at - 1, data[at]);
      http.Feed(handle, std::vector<uint8_t>(data + at + 1, data + at + 1 + length));
      at += 1 + length;
      ++pieces;
    }
    http.End(handle);
    for (int i = 0; i <= pieces; ++i) client.Poll();
    Check(client.Pending() == 0);
  }
  sysSetHttp(nullptr);

  // The same bytes as a text to decode, and as data to encode and decode.
  std::vector<uint8_t> decoded;
  if (LobbyDecode(std::string(reinterpret_cast<const char*>(data), size), decoded))
    Check(decoded.size() <= kLobbyEscapeLimit);
  const size_t count = std::min<size_t>(size, 341);
  std::string text;
  Check(LobbyEncode(data, count, text));
  Check(text.size() <= kLobbyEscapeLimit);
  Check(LobbyDecode(text, decoded));
  Check(decoded == std::vector<uint8_t>(data, data + count));
  return 0;
}
