// The lobby web client's Poll over a host list of 1,000 games (each a "GH_OK"
// chunk of the ID and the escaped 128 bytes of name and block), handed out
// by the scripted HTTP in pieces of 1,460 bytes, one piece a Poll; against a
// plain loop in the same run that does the same work by hand: gathers the
// same pieces, cuts the same chunks out, takes each reply's word, unescapes
// its data and hands every reply over as Poll hands its replies to OnReply.
// Goal: within 2x.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/rounds.h"
#include "multiplayer/lobby/lobby_web_client.h"
#include "sys/http_fake.h"

namespace {

constexpr int kGames = 1000;
constexpr size_t kPiece = 1460;

class Counting : public qzLobbyWebClient {
 public:
  void OnReply(const qzWideString&, const std::vector<uint8_t>& data) override {
    ++replies;
    bytes += static_cast<int64_t>(data.size());
  }
  int64_t replies = 0;
  int64_t bytes = 0;
};

std::vector<std::vector<uint8_t>> ListPieces() {
  std::string all = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < kGames; ++i) {
    std::vector<uint8_t> listed(128, 0);
    const std::string name = "Game " + std::to_string(i);
    std::copy(name.begin(), name.end(), listed.begin());
    const char text[] = "Corvantis race";
    std::copy(text, text + sizeof text - 1, listed.begin() + 64);
    listed[64 + 44] = 1;
    listed[64 + 48] = 4;
    std::string escaped;
    LobbyEncode(listed.data(), listed.size(), escaped);
    const std::string reply = "<GH_OK " + std::to_string(i + 1) + " " + escaped + ">";
    char size[16];
    std::snprintf(size, sizeof size, "%zX\r\n", reply.size());
    all += size + reply + "\r\n";
  }
  all += "0\r\n\r\n";
  std::vector<std::vector<uint8_t>> pieces;
  for (size_t at = 0; at < all.size(); at += kPiece)
    pieces.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + kPiece)));
  return pieces;
}

int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c |= 0x20;
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A reply as Poll hands it over: its word and its unescaped data.
struct PlainReply {
  std::u16string word;
  std::vector<uint8_t> data;
};

// The plain loop: the pieces gathered in a buffer, each whole chunk cut out,
// the text between its angle brackets taken, its word before the first blank
// and its data after it unescaped ("$" and two hex digits stand for a byte),
// and the piece's replies handed over (counted, as the client's OnReply
// counts them).
int64_t PlainChunks(const std::vector<std::vector<uint8_t>>& pieces) {
  std::vector<uint8_t> buffer;
  int64_t found = 0;
  bool body = false;
  std::vector<PlainReply> replies;
  for (const std::vector<uint8_t>& piece : pieces) {
    buffer.insert(buffer.end(), piece.begin(), piece.end());
    size_t at = 0;
    if (!body) {
      const std::string text(buffer.begin(), buffer.end());
      const size_t end = text.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      at = end + 4;
      body = true;
    }
    for (;;) {
      size_t p = at, size = 0;
      for (; p < buffer.size() && std::isxdigit(buffer[p]); ++p)
        size = size * 16 + static_cast<size_t>(buffer[p] <= '9' ? buffer[p] - '0' : (buffer[p] | 0x20) - 'a' + 10);
      if (p + 1 >= buffer.size() || size + p + 4 > buffer.size()) break;
      if (size == 0) break;
      const auto data = buffer.begin() + static_cast<std::ptrdiff_t>(p + 2);
      const auto lt = std::find(data, data + static_cast<std::ptrdiff_t>(size), '<');
      const auto gt = std::find(data, data + static_cast<std::ptrdiff_t>(size), '>');
      const auto blank = std::find(lt + 1, gt, ' ');
      PlainReply reply;
      for (auto c = lt + 1; c != blank; ++c) reply.word.push_back(static_cast<char16_t>(*c));
      for (auto c = blank == gt ? gt : blank + 1; c < gt; ++c) {
        uint8_t b = *c;
        const int hi = b == '$' && gt - c > 2 ? HexDigit(c[1]) : -1;
        const int lo = hi >= 0 ? HexDigit(c[2]) : -1;
        if (lo >= 0) {
          b = static_cast<uint8_t>(hi * 16 + lo);
          c += 2;
        }
        reply.data.push_back(b);
      }
      if (reply.word == u"GH_OK") replies.push_back(std::move(reply));
      at = p + 2 + size + 2;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
    for (const PlainReply& reply : replies) found += static_cast<int64_t>(reply.data.size());
    replies.clear();
  }
  return found;
}

void BM_PollOverAThousandGames(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> pieces = ListPieces();
  sysFakeHttp http;
  sysSetHttp(&http);
  {
    Counting web;
    web.SetServer(u"127.0.0.1", 80);
    const auto poll = [&] {
      web.GetHosts();
      sysFakeHttp::Transfer& t = http.Get(http.Last());
      t.pieces.assign(pieces.begin(), pieces.end());
      t.end = sysHttpState::Done;
      while (web.Pending() > 0) web.Poll();
      http.transfers.clear();
    };
    // Both hand over the same replies: as many bytes of data.
    const int64_t before = web.bytes;
    poll();
    if (web.bytes - before != PlainChunks(pieces)) state.SkipWithError("the plain loop found other data");
    int64_t plainFound = 0;
    for (auto _ : state) poll();
    state.counters["vs_plain_chunks"] = benchrounds::MedianRatio(
        poll, [&] { plainFound += PlainChunks(pieces); }, 9, 3);
    benchmark::DoNotOptimize(plainFound);
    if (web.replies % kGames != 0 || web.replies == 0) state.SkipWithError("games were lost");
    state.SetItemsProcessed(state.iterations() * kGames);
  }
  sysSetHttp(nullptr);
}
BENCHMARK(BM_PollOverAThousandGames)->Unit(benchmark::kMillisecond);

}  // namespace
