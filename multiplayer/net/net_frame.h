// The TCP frame that carries one entity message: {int32 target entity ID,
// int32 message ID, int32 total length = payload size + 12, payload}, and the
// receive loop that cuts a connection's byte stream into frames. Host and
// client read their connections with the same loop.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "multiplayer/net/net_records.h"
#include "sys/net_sockets.h"

constexpr int32_t kFrameHeaderSize = 12;
// The receive buffer's size: a longer frame could never be completed.
constexpr int32_t kMaxFrameSize = 65536;
constexpr int32_t kMaxFramePayload = kMaxFrameSize - kFrameHeaderSize;
// What one connection reads in one call at most, so a peer that sends
// without pause cannot hold the main thread.
constexpr int32_t kReadBudget = 256 * 1024;

struct qzNetFrameHeader {
  int32_t target = 0;
  int32_t messageId = 0;
  int32_t length = 0;
};

inline qzNetFrameHeader ReadFrameHeader(const uint8_t* bytes) {
  return qzNetFrameHeader{ReadWireInt(bytes), ReadWireInt(bytes + 4), ReadWireInt(bytes + 8)};
}

// Appends one frame; false, appending nothing, when the size is negative or
// the frame would be longer than a receiver can hold.
bool AppendFrame(std::vector<uint8_t>& out, int32_t target, int32_t messageId, const void* payload, int32_t size);

// A connection's receive buffer: the bytes held at its front.
struct qzFrameStream {
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kMaxFrameSize);
  int32_t count = 0;
};

enum class qzReceiveEnd {
  Drained,     // nothing more to read for now
  PeerClosed,  // recv gave 0
  Failed,      // recv failed for another reason than would-block
  BadLength,   // a frame length outside 12..65,536: the stream is unusable
  Stopped,     // a handler stopped the reading (it ended the connection, or
               // made it wait)
  Full,        // a waiting connection filled its buffer
};

// What the receive loop does after a frame was handed on.
enum class qzFrameNext {
  Continue,
  Stop,  // stop reading; the stream is still there and keeps the rest
  Gone,  // stop at once; the stream went with the connection
};

// Reads what the socket holds (at most the budget's bytes) and hands each
// complete frame to onFrame(header, payload), in order; onFrame says how to
// go on (a stream that went is not touched again). On BadLength, badLength
// holds the length read.
// Removes the frames handed on from the front of the buffer.
inline void DropFront(qzFrameStream& stream, int32_t used) {
  if (used <= 0) return;
  std::memmove(stream.buffer.data(), stream.buffer.data() + used, static_cast<size_t>(stream.count - used));
  stream.count -= used;
}

// How reading ends when Recv gave n <= 0 (asked right after it, while the
// error is still the socket's): 0 is the peer's close; nothing waiting, or a
// signal in the middle, leaves the stream Drained; any other error Failed.
inline qzReceiveEnd ReadingEnd(int n) {
  if (n == 0) return qzReceiveEnd::PeerClosed;
  const sysNetError error = sysNet().LastError();
  return error == sysNetError::WouldBlock || error == sysNetError::Interrupted ? qzReceiveEnd::Drained
                                                                               : qzReceiveEnd::Failed;
}

// What a connection sends while it waits to be let in: the bytes are kept in
// its buffer, none handed on, so its frames are delivered in order once it is
// let in; reading is how a peer that closed meanwhile is noticed. A buffer
// that fills (Full) holds far more than a client sends before its login,
// and left full it could not be read, so the peer's close would go unheard.
inline qzReceiveEnd HoldBytes(int socket, qzFrameStream& stream) {
  sysSockets& net = sysNet();
  while (stream.count < kMaxFrameSize) {
    const int n = net.Recv(socket, stream.buffer.data() + stream.count, kMaxFrameSize - stream.count);
    if (n <= 0) return ReadingEnd(n);
    stream.count += n;
  }
  return qzReceiveEnd::Full;
}

template <class OnFrame>
qzReceiveEnd ReceiveFrames(int socket, qzFrameStream& stream, OnFrame&& onFrame, int32_t& badLength,
                           int32_t budget = kReadBudget) {
  sysSockets& net = sysNet();
  for (;;) {
    // Every complete frame held first: some may be left from a call that
    // stopped.
    int32_t at = 0;
    while (stream.count - at >= kFrameHeaderSize) {
      const uint8_t* frame = stream.buffer.data() + at;
      const qzNetFrameHeader header = ReadFrameHeader(frame);
      if (header.length < kFrameHeaderSize || header.length > kMaxFrameSize) {
        badLength = header.length;
        return qzReceiveEnd::BadLength;
      }
      if (stream.count - at < header.length) break;
      at += header.length;
      const qzFrameNext next = onFrame(header, frame + kFrameHeaderSize);
      if (next == qzFrameNext::Gone) return qzReceiveEnd::Stopped;
      if (next == qzFrameNext::Stop) {
        DropFront(stream, at);
        return qzReceiveEnd::Stopped;
      }
    }
    DropFront(stream, at);
    if (budget <= 0) return qzReceiveEnd::Drained;
    // Room is never 0: what stays in the buffer is less than a whole frame.
    const int32_t room = std::min(kMaxFrameSize - stream.count, budget);
    const int n = net.Recv(socket, stream.buffer.data() + stream.count, room);
    if (n <= 0) return ReadingEnd(n);
    stream.count += n;
    budget -= n;
  }
}
