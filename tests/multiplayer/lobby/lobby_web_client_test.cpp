// The lobby web client: its requests byte for byte (at the scripted HTTP and
// at the test lobby server through libcurl), the escaping, the replies a
// request accepts, chunks cut anywhere, one transfer per request, the
// limits, and hostile servers that never stop the frames.
#include <random>

#include "sys/http_fake.h"
#include "tests/multiplayer/lobby/lobby_server_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// One reply as the tests compare it: the bracketed word, and the decoded data that followed it.
struct WebReply {
  std::string word;
  std::string data;
  bool operator==(const WebReply& o) const { return word == o.word && data == o.data; }
};

// gtest prints the mismatching replies of a failed comparison through this operator, as in
// <GH_OK|1 a>.
std::ostream& operator<<(std::ostream& out, const WebReply& r) { return out << "<" << r.word << "|" << r.data << ">"; }

// Keeps the replies in the order Poll hands them over. The list grows until a test clears it, so
// comparing the whole list also shows that nothing was heard twice.
class RecordingWebClient : public qzLobbyWebClient {
 public:
  void OnReply(const qzWideString& word, const std::vector<uint8_t>& data) override {
    // The string is built from the byte range, not from a C string, so zero bytes in the data
    // survive; the 128 zero bytes of an empty host record depend on it.
    replies.push_back({qzWideToUtf8(word), std::string(data.begin(), data.end())});
  }
  std::vector<WebReply> replies;
};

// The full text a request must have on the wire, header order included. Content-Length is counted
// from the body, so an empty body still gives "Content-Length: 0".
std::string Wire(const std::string& path, const std::string& body, int port) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// A response head as the server sends it, then chunks of the texts.
std::string Head(const std::string& type = "text/html") {
  return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nTransfer-Encoding: chunked\r\n\r\n";
}
// The size line is upper-case hex and counts the data alone, without either CRLF. For the 11
// characters of "<GH_OK 1 a>" the chunk is "B\r\n<GH_OK 1 a>\r\n", 16 bytes in all.
std::string Chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zX\r\n", data.size());
  return size + data + "\r\n";
}
// The chunk of size zero that ends a chunked body; without it a transfer fed by a test stays
// unfinished.
const std::string kLast = "0\r\n\r\n";

// The host record the update sends: every kind of byte the escaping knows.
std::vector<uint8_t> SampleRecord() {
  // Of the 116 bytes, only the six letters of the name, the 'R' and the final space go out as they
  // are. The other 108, '$' among them, take three characters each, so the escaped record is 108 *
  // 3 + 8 = 332 characters long.
  std::vector<uint8_t> record(116, 0);
  const std::string name = "Fri$day";
  std::copy(name.begin(), name.end(), record.begin());
  record[64] = 'R';
  record[100] = 0xFF;
  record[101] = 0x7F;
  record[115] = ' ';
  return record;
}

// A request as a call on the client, with the path and body it must produce. The same rows run
// against the fake HTTP, the real server and a client with no server.
struct RequestRow {
  const char* name;
  std::function<void(qzLobbyWebClient&)> send;
  std::string path;
  std::string body;
};

std::vector<RequestRow> RequestTable() {
  std::string escapedRecord;
  const std::vector<uint8_t> record = SampleRecord();
  // The expected update body comes from LobbyEncode itself, so the table proves only that the body
  // is the escaped record; the LobbyEscaping tests check the escaping.
  EXPECT_TRUE(LobbyEncode(record.data(), record.size(), escapedRecord));
  // 36372658 is the fixtures' gameId 0x022B00B2 in decimal, while the connect request sends the
  // fixed text 0xb00b whatever gameId holds. The CRLF after the create body belongs to the body
  // and counts in its Content-Length of 17. Row order matters to the test against the real server,
  // where the list must follow the create.
  return {
      {"create", [](qzLobbyWebClient& w) { w.CreateHost(); }, "/Game_CreateHost.php", "GameID=36372658\r\n"},
      {"list", [](qzLobbyWebClient& w) { w.GetHosts(); }, "/Game_GetHosts.php", "GameID=36372658"},
      {"connect", [](qzLobbyWebClient& w) { w.ClientConnect(17); }, "/Game_ClientConnect.php",
       "HostID=17&GameID=0xb00b"},
      {"validate", [](qzLobbyWebClient& w) { w.ValidateClient(u"10.0.0.5"); }, "/Game_ValidateClient.php",
       "IP=10.0.0.5"},
      {"update", [record](qzLobbyWebClient& w) { w.UpdateHost(record.data(), 116); }, "/Game_UpdateHost.php",
       "Data=" + escapedRecord},
      {"destroy", [](qzLobbyWebClient& w) { w.DestroyHost(); }, "/Game_DestroyHost.php", ""},
      {"escaped post",
       [](qzLobbyWebClient& w) {
         // The zero byte and the '$' are escaped and the letter is not: 0, '$', 'a' becomes $00,
         // $24, a.
         const uint8_t b[] = {0, '$', 'a'};
         w.PostEscaped(u"/p", b, 3);
       },
       "/p", "$00$24a"},
  };
}

class LobbyWeb : public ::testing::Test {
 protected:
  // The fake must be installed before a test sends its first request, or that request would go to
  // the real transport.
  void SetUp() override {
    sysSetHttp(&http);
    web.gameId = 0x022B00B2;
    web.SetServer(u"127.0.0.1", 8080);
  }
  // The HTTP hook is global, so it is put back here; otherwise the next fixture would use a fake
  // that no longer exists.
  void TearDown() override { sysSetHttp(nullptr); }
  // The transfer of the request just sent gets the response pieces, one
  // per Poll; the replies of each Poll.
  std::vector<std::vector<WebReply>> Serve(const std::vector<std::string>& pieces) {
    // Taken once, before the feeding: pieces go to the latest transfer, so Serve must directly
    // follow the request it answers.
    const int handle = http.Last();
    // All pieces are queued first. The fake hands out one per read, so the n-th Poll below sees
    // the n-th piece.
    for (const std::string& piece : pieces) http.Feed(handle, piece);
    std::vector<std::vector<WebReply>> perPoll;
    for (size_t i = 0; i < pieces.size(); ++i) {
      // Cleared before each Poll so that an entry holds only what that Poll delivered. After Serve
      // returns, web.replies holds the last Poll's replies alone.
      web.replies.clear();
      web.Poll();
      perPoll.push_back(web.replies);
    }
    return perPoll;
  }

  // Declared before the client, so it is destroyed after it.
  sysFakeHttp http;
  RecordingWebClient web;
};

TEST_F(LobbyWeb, RequestsFollowTheTableByteForByteWithTheTransfersLimits) {
  for (const RequestRow& row : RequestTable()) {
    SCOPED_TRACE(row.name);
    // Nothing is polled here: the request is already complete in the fake when the call returns.
    row.send(web);
    const sysFakeHttp::Transfer& t = http.Get(http.Last());
    EXPECT_EQ(sysFakeHttp::Wire(t.request), Wire(row.path, row.body, 8080));
    EXPECT_EQ(t.request.host, "127.0.0.1");
    EXPECT_EQ(t.request.port, 8080);
    EXPECT_EQ(t.request.connectTimeoutMs, 5000);
    EXPECT_EQ(t.request.totalTimeoutMs, 15000);
    // 1 << 20 is 1,048,576 bytes, the limit that the test of the oversized response runs into.
    EXPECT_EQ(t.request.maxResponseBytes, 1 << 20);
  }
}

TEST_F(LobbyWeb, WithoutAServerNothingIsSentAndTheSettingSaysWhy) {
  unsetenv("CORVANTIS_LOBBY_SERVER");
  LogCapture log;
  // A fresh client, since the fixture's own already has a server from SetUp. The fake HTTP stays
  // installed and would record anything this one sent.
  RecordingWebClient offline;
  EXPECT_FALSE(offline.UseLobbyServer());
  for (const RequestRow& row : RequestTable()) row.send(offline);
  offline.Poll();
  EXPECT_TRUE(http.transfers.empty());
  // One line for the whole run: UseLobbyServer names the variable, and the seven requests and the
  // Poll after it add no further line about it.
  EXPECT_EQ(log.Count("CORVANTIS_LOBBY_SERVER"), 1) << log.All();

  // A host without a port gets port 80. Refused are an empty port, one above 65535, an empty host,
  // a slash in the host and a port with a letter after its digits.
  const struct {
    const char* setting;
    bool set;
    const char* host;
    int port;
  } settings[] = {{"lobby.example", true, "lobby.example", 80},
                  {"127.0.0.1:8123", true, "127.0.0.1", 8123},
                  {"host:", false, "", 0},
                  {"host:99999", false, "", 0},
                  {":80", false, "", 0},
                  {"a/b", false, "", 0},
                  {"host:8x", false, "", 0}};
  for (const auto& s : settings) {
    SCOPED_TRACE(s.setting);
    setenv("CORVANTIS_LOBBY_SERVER", s.setting, 1);
    std::string host;
    int port = 0;
    EXPECT_EQ(sysLobbyServer(&host, &port), s.set);
    // Host and port are compared only for an accepted setting; for a refused one the test says
    // nothing about what the outputs hold.
    if (s.set) EXPECT_EQ(host + ":" + std::to_string(port), std::string(s.host) + ":" + std::to_string(s.port));
  }
  // The environment belongs to the whole process, so the last setting must not reach the tests
  // that run later.
  unsetenv("CORVANTIS_LOBBY_SERVER");
}

TEST(LobbyEscaping, EncodesAndDecodesWithinTheBufferLimits) {
  // Lengths are given where the bytes hold a zero, which would otherwise cut the literal short.
  // Together the rows show the plain range: space and '~' pass, while 0x1F, 0x7F, 0xFF and '$'
  // become '$' and two upper-case hex digits.
  const struct {
    std::string bytes;
    std::string text;
  } both[] = {{std::string("\0\x24", 2), "$00$24"}, {"A b~", "A b~"}, {std::string("\x1F\x7F\xFF ", 4), "$1F$7F$FF "}};
  for (const auto& c : both) {
    std::string text;
    ASSERT_TRUE(LobbyEncode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), text));
    EXPECT_EQ(text, c.text);
    std::vector<uint8_t> back;
    ASSERT_TRUE(LobbyDecode(text, back));
    EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
  }
  // Hex digits count in either case. A '$' without two hex digits after it stays as text, but "$Z"
  // ends the data: "A$41$Z$42" gives "AA" and the $42 is never decoded.
  const struct {
    std::string text;
    std::string bytes;
  } decodes[] = {{"A$41$Z$42", "AA"}, {"$4a$4A", "JJ"}, {"$G1", "$G1"}, {"x$4", "x$4"}, {"$", "$"}, {"$Z", ""}};
  for (const auto& c : decodes) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> out;
    ASSERT_TRUE(LobbyDecode(c.text, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes);
  }
  // 341 bytes that all need escaping fill 1,023 characters; 342 do not fit.
  std::string text;
  const std::vector<uint8_t> zeros(342, 0);
  EXPECT_TRUE(LobbyEncode(zeros.data(), 341, text));
  EXPECT_EQ(text.size(), 1023u);
  // 342 zero bytes would need 342 * 3 = 1,026 characters.
  EXPECT_FALSE(LobbyEncode(zeros.data(), 342, text));
  std::vector<uint8_t> out;
  // Decoding has a limit of its own: 1,024 bytes of result are accepted and 1,025 refused.
  EXPECT_TRUE(LobbyDecode(std::string(1024, 'a'), out));
  EXPECT_EQ(out.size(), 1024u);
  EXPECT_FALSE(LobbyDecode(std::string(1025, 'a'), out)) << "data over the buffer gives no reply";
  // The text is 1,030 characters long but still decodes, because reading stops at "$Z" with
  // exactly 1,024 bytes written.
  EXPECT_TRUE(LobbyDecode(std::string(1024, 'a') + "$Zmore", out));
}

TEST(LobbyEscaping, RandomBytesMatchTheServersEncoderAndComeBack) {
  // The seed is fixed and the standard defines this generator's output, so a failure repeats with
  // the same bytes.
  std::mt19937 random(52);
  // 341 is the largest size that fits whatever the bytes are, as even with each one escaped it
  // gives 1,023 characters.
  for (size_t size : {1u, 40u, 341u}) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    std::string text;
    ASSERT_TRUE(LobbyEncode(bytes.data(), bytes.size(), text));
    // The bytes travel to the script as hex, so none of them can upset the shell's quoting. The
    // script prints a line, hence the newline added in the comparison below.
    const std::string server =
        CommandOutput("/usr/bin/python3 '" + SourcePath("tests/multiplayer/lobby/lobby_server.py") + "' escape " +
                      Hex(bytes.data(), bytes.size()));
    EXPECT_EQ(text + "\n", server);
    std::vector<uint8_t> back;
    ASSERT_TRUE(LobbyDecode(text, back));
    EXPECT_EQ(back, bytes);
  }
}

TEST_F(LobbyWeb, AWordCountsOnlyAsTheAnswerToItsOwnRequest) {
  // A word is heard only from the request it belongs to, and VC_OK only with the address that was
  // asked about. Text outside the brackets is skipped and the data is unescaped: "xx<GH_OK 7
  // a$20b>yy" gives "7 a b". Data that does not decode drops the reply altogether.
  const struct {
    const char* name;
    std::function<void(qzLobbyWebClient&)> send;
    std::string reply;
    std::vector<WebReply> heard;
  } rows[] = {
      {"created", [](qzLobbyWebClient& w) { w.CreateHost(); }, "<CH_OK>", {{"CH_OK", ""}}},
      {"refused", [](qzLobbyWebClient& w) { w.CreateHost(); }, "<CH_NOTOK>", {{"CH_NOTOK", ""}}},
      {"validated",
       [](qzLobbyWebClient& w) { w.ValidateClient(u"10.0.0.5"); },
       "<VC_OK 10.0.0.5>",
       {{"VC_OK", "10.0.0.5"}}},
      {"another address validated", [](qzLobbyWebClient& w) { w.ValidateClient(u"10.0.0.5"); }, "<VC_OK 10.0.0.6>", {}},
      {"not validated", [](qzLobbyWebClient& w) { w.ValidateClient(u"10.0.0.5"); }, "<VC_NOTOK>", {{"VC_NOTOK", ""}}},
      {"listed", [](qzLobbyWebClient& w) { w.GetHosts(); }, "xx<GH_OK 7 a$20b>yy", {{"GH_OK", "7 a b"}}},
      {"a game opened in a host list", [](qzLobbyWebClient& w) { w.GetHosts(); }, "<CH_OK>", {}},
      {"a join in a host list", [](qzLobbyWebClient& w) { w.GetHosts(); }, "<CC_OK 1.2.3.4>", {}},
      {"join", [](qzLobbyWebClient& w) { w.ClientConnect(3); }, "<CC_OK 1.2.3.4>", {{"CC_OK", "1.2.3.4"}}},
      {"updated", [](qzLobbyWebClient& w) { w.DestroyHost(); }, "<DH_OK>", {{"DH_OK", ""}}},
      {"no brackets", [](qzLobbyWebClient& w) { w.CreateHost(); }, "CH_OK", {}},
      {"brackets the wrong way", [](qzLobbyWebClient& w) { w.CreateHost(); }, ">CH_OK<", {}},
      {"data past the buffer", [](qzLobbyWebClient& w) { w.GetHosts(); }, "<GH_OK " + std::string(1025, 'a') + ">", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.send(web);
    // Head, chunk and end come as a single piece, so one Poll must both deliver the reply and
    // finish the transfer.
    const auto polls = Serve({Head() + Chunk(row.reply) + kLast});
    EXPECT_EQ(polls[0], row.heard);
    EXPECT_EQ(web.Pending(), 0u) << "the response ended with its last chunk";
  }
}

TEST_F(LobbyWeb, ChunksCutAnywhereGiveEachReplyOnceWhenItIsWhole) {
  // Both chunks are 16 bytes: size "B", CRLF, 11 characters, CRLF.
  const std::string a = Chunk("<GH_OK 1 a>"), b = Chunk("<GH_OK 2 b>");
  const WebReply ra{"GH_OK", "1 a"}, rb{"GH_OK", "2 b"};
  // The client reads chunks even when the head names no Transfer-Encoding, as the html row with
  // parameters shows. After a bad size or a missing CRLF nothing further is read, not even a good
  // chunk behind it. 7FFFFFFFFFFFFFFF is the largest signed 64-bit number, so adding to it must
  // not make the short chunk look whole.
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::vector<WebReply>> perPoll;
  } rows[] = {
      {"two chunks in one piece", {Head() + a + b}, {{ra, rb}}},
      {"a chunk in two pieces", {Head() + a.substr(0, 5), a.substr(5)}, {{}, {ra}}},
      {"its closing CRLF late", {Head() + a.substr(0, a.size() - 1), "\r"}, {{}, {}}},
      {"the header in two pieces", {Head().substr(0, 20), Head().substr(20) + a}, {{}, {ra}}},
      {"byte by byte", {}, {}},
      {"a 0X size", {Head() + "0XB\r\n<GH_OK 1 a>\r\n"}, {{ra}}},
      {"an html type with parameters, other headers after",
       {"HTTP/1.1 200 OK\r\nContent-Type: Text/HTML; charset=x\r\nX-A: 1\r\n\r\n" + a},
       {{ra}}},
      {"not html", {Head("text/plain") + a}, {{}}},
      {"a size that is no number", {Head() + "zz\r\n" + a}, {{}}},
      {"a chunk without its CRLF", {Head() + "B\r\n<GH_OK 1 a>xx" + b}, {{}}},
      {"a size of 7FFFFFFFFFFFFFFF", {Head() + "7FFFFFFFFFFFFFFF\r\n<GH_OK 1 a>"}, {{}}},
      {"the end, then more", {Head() + a + kLast + b}, {{ra}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Many rows leave their transfer unfinished. The next row's GetHosts drops it, so no reply
    // leaks from one row into another.
    web.GetHosts();
    std::vector<std::string> pieces = row.pieces;
    auto expected = row.perPoll;
    // An empty row stands for the response cut into single bytes, too long to write out in the
    // table.
    if (pieces.empty()) {
      const std::string all = Head() + a + b;
      for (char c : all) pieces.emplace_back(1, c);
      expected.assign(all.size(), {});
      // A reply is due on the Poll that brings the last byte of its chunk, the closing LF. With a
      // head of 72 bytes that is index 72 + 16 - 1 = 87 for the first, and the last index, 103,
      // for the second.
      expected[Head().size() + a.size() - 1] = {ra};
      expected.back() = {rb};
    }
    EXPECT_EQ(Serve(pieces), expected);
  }
}

TEST_F(LobbyWeb, EveryRequestKeepsItsOwnReplyButANewListOrUpdateReplacesTheOld) {
  // Two joiners validated at once: both answers count.
  web.ValidateClient(u"10.0.0.5");
  // Handles are saved right after each request, because Last() moves on with the next one.
  const int first = http.Last();
  web.ValidateClient(u"10.0.0.6");
  const int second = http.Last();
  // The second request is answered first, yet the replies below come in the order of the requests,
  // not of the answers.
  http.Feed(second, Head() + Chunk("<VC_OK 10.0.0.6>") + kLast);
  http.Feed(first, Head() + Chunk("<VC_OK 10.0.0.5>") + kLast);
  web.Poll();
  EXPECT_EQ(web.replies, (std::vector<WebReply>{{"VC_OK", "10.0.0.5"}, {"VC_OK", "10.0.0.6"}}));

  // A new list drops the unfinished one, and only that.
  web.replies.clear();
  web.GetHosts();
  const int oldList = http.Last();
  web.ClientConnect(4);
  const int join = http.Last();
  // The old list has a whole reply waiting when it is replaced, and that reply must not be heard.
  http.Feed(oldList, Head() + Chunk("<GH_OK 1 old>"));
  web.GetHosts();
  const int newList = http.Last();
  EXPECT_TRUE(http.Get(oldList).cancelled);
  EXPECT_FALSE(http.Get(join).cancelled);
  http.Feed(newList, Head() + Chunk("<GH_OK 2 new>"));
  http.Feed(join, Head() + Chunk("<CC_OK 1.2.3.4>"));
  web.Poll();
  // The join was sent before the new list, so its reply comes first although it was fed last.
  EXPECT_EQ(web.replies, (std::vector<WebReply>{{"CC_OK", "1.2.3.4"}, {"GH_OK", "2 new"}}));

  const std::vector<uint8_t> record = SampleRecord();
  web.UpdateHost(record.data(), 116);
  const int oldUpdate = http.Last();
  // An identical record still counts as a new update and cancels the one before it.
  web.UpdateHost(record.data(), 116);
  EXPECT_TRUE(http.Get(oldUpdate).cancelled);
}

TEST_F(LobbyWeb, AResponseOverAMebibyteEndsWithTheRepliesBeforeItKept) {
  web.GetHosts();
  const int handle = http.Last();
  http.Feed(handle, Head() + Chunk("<GH_OK 1 a>"));
  // Head and both chunks make 72 + 16 + 60,008 = 60,096 bytes; the twenty pieces below add
  // 1,200,000, which passes the limit of 1,048,576.
  http.Feed(handle, Chunk(std::string(60000, 'x')));
  for (int i = 0; i < 20; ++i) http.Feed(handle, std::string(60000, 'y'));
  for (int i = 0; i < 30; ++i) web.Poll();
  // The replies are not cleared between the thirty Polls, so this also shows that the early reply
  // came just once.
  EXPECT_EQ(web.replies, (std::vector<WebReply>{{"GH_OK", "1 a"}}));
  EXPECT_TRUE(http.Get(handle).cancelled);
  EXPECT_EQ(web.Pending(), 0u);
  EXPECT_LT(http.Get(handle).reads, 25) << "no read after the limit";
}

TEST_F(LobbyWeb, ARequestThatRunsOutOfTimeEndsSilentlyLoggedOncePerServer) {
  LogCapture log(1);
  for (int i = 0; i < 3; ++i) {
    web.CreateHost();
    // The transfer is ended by hand with the state a real timeout would report, so the test does
    // not wait for one.
    http.End(http.Last(), sysHttpState::TimedOut);
    web.Poll();
  }
  EXPECT_TRUE(web.replies.empty());
  EXPECT_EQ(web.Pending(), 0u);
  EXPECT_EQ(log.Count("did not answer in time"), 1) << log.All();
  // A change of server allows the message again, which takes the count from one to two.
  web.SetServer(u"127.0.0.2", 80);
  web.CreateHost();
  http.End(http.Last(), sysHttpState::TimedOut);
  web.Poll();
  EXPECT_EQ(log.Count("did not answer in time"), 2) << log.All();
}

TEST_F(LobbyWeb, ClosingGivesTheLastRequestsHalfASecondToGoOut) {
  // Held by pointer so that the destructor runs inside the test, while the fake is still installed
  // and can record the time it was given.
  auto closing = std::make_unique<RecordingWebClient>();
  closing->SetServer(u"127.0.0.1", 80);
  closing->DestroyHost();
  const int handle = http.Last();
  closing.reset();
  EXPECT_GE(http.Get(handle).finishMs, 0);
  EXPECT_LE(http.Get(handle).finishMs, 500);
}

// Through libcurl, to the test lobby server on loopback.
class LobbyWebOverHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removes any fake, so the requests below use real connections.
    sysSetHttp(nullptr);
    web.gameId = 0x022B00B2;
    // Short limits keep the stalling servers' cases quick.
    web.connectTimeoutMs = 1000;
    web.totalTimeoutMs = 1500;
  }
  // Runs frames until no request is pending; the result is false if that does not happen within
  // PollUntil's patience.
  bool Settle() {
    return PollUntil([&] { return web.Pending() == 0; }, [&] { web.Poll(); });
  }
  RecordingWebClient web;
};

TEST_F(LobbyWebOverHttp, TheServerReadsTheTableByteForByteAndItsRepliesComeBack) {
  // A server that answers is given a bound, never a measure: under the
  // stalling cases' 1.5 s limit a busy machine once lost one of the six
  // answers.
  web.connectTimeoutMs = 60000;
  web.totalTimeoutMs = 60000;
  LobbyServer server;
  web.SetServer(u"127.0.0.1", server.port);
  std::vector<std::string> expected;
  for (const RequestRow& row : RequestTable()) {
    SCOPED_TRACE(row.name);
    row.send(web);
    expected.push_back(Wire(row.path, row.body, server.port));
    // Each request is finished before the next is sent. That fixes the order in which the server
    // sees them, and lets the list find the game that the create has just opened.
    ASSERT_TRUE(Settle());
  }
  EXPECT_EQ(server.Requests(), expected);
  // The game just opened is listed with its empty record; nobody asked to
  // join game 17 nor this host; the request to an unknown path has no word.
  EXPECT_EQ(web.replies, (std::vector<WebReply>{{"CH_OK", ""},
                                                {"GH_OK", "1 " + std::string(128, '\0')},
                                                {"CC_NOTOK", ""},
                                                {"VC_NOTOK", ""},
                                                {"UH_OK", ""},
                                                {"DH_OK", ""}}));
  // The destroy request at the end of the table took away the one game the server held.
  EXPECT_EQ(server.State(), "");
}

TEST_F(LobbyWebOverHttp, HostileServersNeverStopTheFramesAndEveryTransferEnds) {
  // One client goes through all the modes. Each pass gives it a new server and clears the replies,
  // and the pass before has left nothing pending.
  for (const char* mode : {"garbage", "nothtml", "hugechunk", "flood", "silence", "slow", "reset", "backlog"}) {
    SCOPED_TRACE(mode);
    LobbyServer server(mode, 30);
    web.SetServer(u"127.0.0.1", server.port);
    web.replies.clear();
    web.CreateHost();
    // A stalling server's transfer ends at its limit (1 to 1.5 s) while
    // frames go on: no Poll waits out the stall. The longest Poll is
    // weighed against the whole wait, not a count of frames, which a busy
    // machine's slow frames brought down to twenty.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double longest = 0.0;
    int frames = 0;
    ASSERT_TRUE(PollUntil([&] { return web.Pending() == 0; },
                          [&] {
                            // Only the Poll itself is timed, not the pause between frames, so a
                            // slow machine's waiting does not count against the client.
                            const Clock::time_point before = Clock::now();
                            web.Poll();
                            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - before).count());
                            ++frames;
                          }));
    const double whole = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_TRUE(web.replies.empty());
    // Only these modes keep a transfer open until a time limit; the others may end at once, so
    // their timing is not checked.
    if (std::string(mode) == "silence" || std::string(mode) == "slow" || std::string(mode) == "backlog") {
      // 0.9 lies a little under the shorter of the two limits, the connect timeout of 1 second.
      EXPECT_GE(whole, 0.9) << "seconds the server stalled";
      EXPECT_GE(frames, 5) << "frames went on while the server stalled";
      // For a wait of 1.5 seconds the longest Poll must stay under 0.75. One that sat through the
      // stall would take nearly the whole time.
      EXPECT_LT(longest, whole / 2) << "seconds of the longest Poll: none waited out the stall";
    }
  }
}

}  // namespace
