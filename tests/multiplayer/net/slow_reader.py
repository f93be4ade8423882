#!/usr/bin/python3
"""A peer that reads slowly through a small receive buffer, in chunks of
random size, and checks what arrived once the other side closes:

  slow_reader.py connect <port> <seed> <go file>   connects to a host on 127.0.0.1
  slow_reader.py listen <port> <seed> <go file>    listens on 127.0.0.1 (prints LISTENING)

It reads nothing until the go file exists, so the sender finds its socket
full first.

Frames carrying qzLoadingMessage are the reliable ones and number themselves
from 0 in their first four bytes; qzCarData frames are unreliable and number
themselves the same way. At the end it prints one line:
  whole reliable=<n> unreliable=<m>     every reliable frame, in order
  broken <why>                          anything else
"""
import os
import random
import socket
import sys
import time

import net_formats


def main(argv):
    mode, port, seed, go = argv[0], int(argv[1]), int(argv[2]), argv[3]
    rng = random.Random(seed)
    if mode == "listen":
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
        server.bind(("127.0.0.1", port))
        server.listen(1)
        print("LISTENING", flush=True)
        peer, _ = server.accept()
        server.close()
    else:
        peer = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        peer.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
        peer.connect(("127.0.0.1", port))

    for _ in range(20000):
        if os.path.exists(go):
            break
        time.sleep(0.001)

    stream = bytearray()
    while True:
        chunk = peer.recv(rng.randint(1, 700))
        if not chunk:
            break
        stream += chunk
        if rng.random() < 0.2:
            time.sleep(0.001)
    peer.close()

    reliable_id = net_formats.message_id("qzLoadingMessage")
    unreliable_id = net_formats.message_id("qzCarData")
    reliable, unreliable, unreliable_count, at = 0, -1, 0, 0
    while at < len(stream):
        if len(stream) - at < 12:
            print(f"broken: {len(stream) - at} bytes left after the last whole frame", flush=True)
            return 1
        header = net_formats.FRAME_HEADER.parse(bytes(stream[at:at + 12]))
        if header.length < 12 or len(stream) - at < header.length:
            print(f"broken: a frame of length {header.length} at byte {at}", flush=True)
            return 1
        number = int.from_bytes(stream[at + 12:at + 16], "little", signed=True)
        if header.message == reliable_id:
            if number != reliable:
                print(f"broken: reliable frame {number} where {reliable} was due", flush=True)
                return 1
            reliable += 1
        elif header.message == unreliable_id:
            if number <= unreliable:
                print(f"broken: unreliable frame {number} after {unreliable}", flush=True)
                return 1
            unreliable = number
            unreliable_count += 1
        else:
            print(f"broken: message {header.message} at byte {at}", flush=True)
            return 1
        at += header.length
    print(f"whole reliable={reliable} unreliable={unreliable_count}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
