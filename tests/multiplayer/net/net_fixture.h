// Shared pieces of the network tests: the scripted sockets installed for a
// test's length, probe entities that note every delivery, and frame bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "multiplayer/net/net_frame.h"
#include "multiplayer/net/net_messages.h"
#include "multiplayer/net/net_records.h"
#include "sys/net_fake_sockets.h"
#include "tests/support/command_output.h"

using Bytes = std::vector<uint8_t>;

constexpr sysIPv4 kLoopback = 0x0100007Fu;     // 127.0.0.1
constexpr sysIPv4 kPeerAddress = 0x0A01A8C0u;  // 192.168.1.10

// One message an entity took.
struct Delivery {
  int32_t receiver = 0;  // the entity's ID
  int32_t messageId = 0;
  Bytes payload;  // network payloads only; records in the process are below
  int32_t size = 0;
  int32_t extra = 0;
  qzConnectMessage connect;
  qzServerMessage server;
  qzDisconnectMessage disconnect;
};

// Takes the messages of its list (all of them when the list is empty) and
// notes each; answers the owner query with its owner. onMessage runs after
// the note, for handlers that send, drop or disconnect.
class Probe : public qzEntity {
  QZ_DECLARE_TYPE(Probe)

 public:
  explicit Probe(std::vector<Delivery>* log, std::vector<int32_t> takes = {}, int32_t owner = 0)
      : owner(owner), log_(log), takes_(std::move(takes)) {}

  bool CanHandle(int32_t id) override;
  int32_t HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) override;

  int32_t owner;
  int ownerQueries = 0;
  std::function<void(int32_t id, void* data, int32_t size, int32_t extra)> onMessage;

 private:
  std::vector<Delivery>* log_;
  std::vector<int32_t> takes_;
};

// The scripted sockets replace the real ones while the test runs.
class FakeNetTest : public testing::Test {
 protected:
  FakeNetTest() { sysSetNet(&fake); }
  ~FakeNetTest() override { sysSetNet(nullptr); }

  sysFakeSockets fake;
};

// A frame cut out of a sent byte stream.
struct SentFrame {
  int32_t target = 0;
  int32_t messageId = 0;
  Bytes payload;
  bool operator==(const SentFrame& o) const {
    return target == o.target && messageId == o.messageId && payload == o.payload;
  }
};

inline bool Probe::CanHandle(int32_t id) {
  return takes_.empty() || std::find(takes_.begin(), takes_.end(), id) != takes_.end();
}

inline int32_t Probe::HandleMessage(int32_t id, void* data, int32_t size, int32_t extra) {
  if (id == qzNetOwnerQueryMessage.id) {
    ++ownerQueries;
    static_cast<qzNetOwnerQuery*>(data)->clientId = owner;
    return 1;
  }
  // The scene's own bookkeeping is not a delivery.
  if (!CanHandle(id) || id == qzSceneAddMessage.id || id == qzSceneDelMessage.id) return 0;
  Delivery d;
  d.receiver = GetId();
  d.messageId = id;
  d.size = size;
  d.extra = extra;
  if (id == qzConnectMessageMessage.id && size == static_cast<int32_t>(sizeof(qzConnectMessage)))
    d.connect = *static_cast<qzConnectMessage*>(data);
  else if (id == qzServerMessageMessage.id && size == static_cast<int32_t>(sizeof(qzServerMessage)))
    d.server = *static_cast<qzServerMessage*>(data);
  else if (size > 0) d.payload.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  if (id == qzDisconnectMessageMessage.id && size == 4) d.disconnect.clientId = ReadWireInt(d.payload.data());
  if (log_) log_->push_back(d);
  if (onMessage) onMessage(id, data, size, extra);
  return 1;
}

// A frame as a peer would send it; the length field says what is given
// unless a length is forced.
inline Bytes FrameWithLength(int32_t target, int32_t messageId, int32_t length, const Bytes& payload) {
  Bytes out(12);
  WriteWireInt(&out[0], target);
  WriteWireInt(&out[4], messageId);
  WriteWireInt(&out[8], length);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes Frame(int32_t target, int32_t messageId, const Bytes& payload) {
  return FrameWithLength(target, messageId, static_cast<int32_t>(payload.size()) + 12, payload);
}

// size bytes first, first + 1, ... as a payload.
inline Bytes Pattern(int32_t size, uint8_t first = 0x10) {
  Bytes out(static_cast<size_t>(size));
  for (int32_t i = 0; i < size; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(first + i);
  return out;
}

inline Bytes Int32Bytes(int32_t value) {
  Bytes out(4);
  WriteWireInt(out.data(), value);
  return out;
}

inline Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline std::ostream& operator<<(std::ostream& out, const SentFrame& frame) {
  out << "{" << frame.target << ", 0x" << std::hex << static_cast<uint32_t>(frame.messageId) << std::dec << ", "
      << frame.payload.size() << " bytes}";
  return out;
}

// The whole frames of a stream; whole is false when bytes are left over.
inline std::vector<SentFrame> SplitFrames(const Bytes& stream, bool* whole = nullptr) {
  std::vector<SentFrame> frames;
  size_t at = 0;
  while (stream.size() - at >= 12) {
    const int32_t length = ReadWireInt(&stream[at + 8]);
    if (length < 12 || stream.size() - at < static_cast<size_t>(length)) break;
    SentFrame f;
    f.target = ReadWireInt(&stream[at]);
    f.messageId = ReadWireInt(&stream[at + 4]);
    f.payload.assign(stream.begin() + static_cast<std::ptrdiff_t>(at + 12),
                     stream.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(length)));
    frames.push_back(std::move(f));
    at += static_cast<size_t>(length);
  }
  if (whole) *whole = at == stream.size();
  return frames;
}

inline std::string Hex(const uint8_t* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

// A text's bytes in hex, as the descriptions take texts: narrow byte for
// byte, wide as little-endian UTF-16.
inline std::string NarrowHex(const std::string& text) {
  return Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
inline std::string WideHex(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)};
    out += Hex(bytes, 2);
  }
  return out;
}

inline Bytes FromHex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string SourcePath(const std::string& relative) {
  const char* source = std::getenv("CORVANTIS_SOURCE_DIR");
  return std::string(source ? source : ".") + "/" + relative;
}

// Runs tests/multiplayer/net/net_formats.py (the construct descriptions)
// with the arguments; its output, and a test failure when it fails.
inline std::string NetFormats(const std::string& arguments) {
  const std::string command =
      "/usr/bin/python3 '" + SourcePath("tests/multiplayer/net/net_formats.py") + "' " + arguments;
  return CommandOutput(command);
}

// The bytes the description builds from name=value fields.
inline Bytes ConstructBuild(const std::string& kind, const std::string& fields) {
  std::string hex = NetFormats("build " + kind + " " + fields);
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == ' ')) hex.pop_back();
  if (hex.empty()) ADD_FAILURE() << "the description built no bytes for " << kind << " " << fields;
  return FromHex(hex);
}

// The fields the description reads from the bytes (a failed parse fails the
// test: a constant field that is not what it must be, a short record).
inline std::map<std::string, std::string> ConstructParse(const std::string& kind, const Bytes& bytes) {
  const std::string out = NetFormats("parse " + kind + " " + Hex(bytes.data(), bytes.size()));
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}
