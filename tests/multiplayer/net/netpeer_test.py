#!/usr/bin/python3
"""The network between processes on loopback: netpeer hosts, clients and
browsers, and python peers written from the construct descriptions, which
send every row of the wire table and parse everything the game sends.

  netpeer_test.py <netpeer> [unittest names ...]
"""
import os
import queue
import random
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_formats as nf  # noqa: E402

NETPEER = None
WAIT = 60.0  # seconds: a bound for a busy machine, never a measure


def free_port():
    """A port both TCP and UDP can bind now."""
    for _ in range(50):
        with socket.socket() as tcp, socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            tcp.bind(("", 0))
            port = tcp.getsockname()[1]
            try:
                udp.bind(("", port))
                return port
            except OSError:
                continue
    raise RuntimeError("no free port")


def loopback_env(port):
    env = dict(os.environ)
    env["CORVANTIS_NET_PORT"] = str(port)
    env["CORVANTIS_NET_BROADCAST"] = "127.255.255.255"
    return env


class Peer:
    """A netpeer process whose output lines are collected as they come."""

    def __init__(self, args, env, namespace=None):
        # Beacons stay on loopback, or in network namespaces the test made.
        if args[0] == "host" and namespace is None and not env.get("CORVANTIS_NET_BROADCAST", "").startswith("127."):
            raise RuntimeError("a host would broadcast to the real network")
        prefix = ["ip", "netns", "exec", namespace] if namespace else []
        self.process = subprocess.Popen(prefix + [NETPEER] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True, env=env)
        self.lines = []
        self.errors = []
        self.queue = queue.Queue()
        threading.Thread(target=self._read, args=(self.process.stdout, self.queue), daemon=True).start()
        threading.Thread(target=self._collect_errors, daemon=True).start()
        self.wait_for(lambda line: line == "READY" or line.startswith("FAILED"))
        if self.lines[-1] != "READY":
            raise RuntimeError(self.lines[-1])

    @staticmethod
    def _read(stream, out):
        for line in stream:
            out.put(line.rstrip("\n"))
        out.put(None)

    def _collect_errors(self):
        for line in self.process.stderr:
            self.errors.append(line.rstrip("\n"))

    def wait_for(self, test, timeout=WAIT):
        """The first new line that passes the test (lines before it are kept)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                line = self.queue.get(timeout=0.05)
            except queue.Empty:
                continue
            if line is None:
                break
            self.lines.append(line)
            if test(line):
                return line
        raise AssertionError(f"no such line; saw {self.lines[-20:]}")

    def stop(self):
        """SIGTERM; the peer says BYE and exits 0."""
        self.process.send_signal(signal.SIGTERM)
        code = self.process.wait(timeout=WAIT)
        while True:
            line = self.queue.get(timeout=WAIT)
            if line is None:
                break
            self.lines.append(line)
        return code

    def deliveries(self):
        out = []
        for line in self.lines:
            parts = line.split(" ")
            if parts[0] == "DELIVER":
                out.append((int(parts[1]), int(parts[2], 16), int(parts[3]), int(parts[4]),
                            bytes.fromhex(parts[5]) if len(parts) > 5 else b""))
        return out


def mid(name):
    """A message ID as netpeer prints it: unsigned."""
    return nf.message_id(name) & 0xFFFFFFFF


class FrameReader:
    """Reads whole frames from a socket, parsing each with the description."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def next(self, timeout=WAIT):
        self.sock.settimeout(timeout)
        while True:
            if len(self.buffer) >= 12:
                header = nf.FRAME_HEADER.parse(self.buffer[:12])
                assert 12 <= header.length <= 65536, header
                if len(self.buffer) >= header.length:
                    frame = nf.FRAME.parse(self.buffer[:header.length])
                    self.buffer = self.buffer[header.length:]
                    return frame
            chunk = self.sock.recv(4096)
            if not chunk:
                return None
            self.buffer += chunk

    def until(self, name, payload=None, timeout=WAIT):
        """The frames up to the first of the message (with that payload)."""
        frames = []
        while True:
            frame = self.next(timeout)
            if frame is None:
                raise AssertionError(f"the connection ended before {name}")
            frames.append(frame)
            if frame.message == nf.message_id(name) and payload in (None, frame.payload):
                return frames


def payload_for(row, size, first):
    data = bytes((first + i) & 0xFF for i in range(size))
    if size >= 4:
        data = (0x7777).to_bytes(4, "little") + data[4:]  # a claimed client ID
    return data


class NetpeerTest(unittest.TestCase):
    def setUp(self):
        self.port = free_port()
        self.env = loopback_env(self.port)
        self.peers = []
        self.socks = []

    def tearDown(self):
        for sock in self.socks:
            sock.close()
        for peer in self.peers:
            if peer.process.poll() is None:
                peer.process.kill()
            peer.process.wait()
            peer.process.stdout.close()
            peer.process.stderr.close()

    def peer(self, *args):
        p = Peer(list(args), self.env)
        self.peers.append(p)
        return p

    def stop(self, peer):
        self.assertEqual(peer.stop(), 0)
        self.assertEqual(peer.lines[-1], "BYE")

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=WAIT)
        self.socks.append(sock)
        return sock, FrameReader(sock)

    def test_browser_sees_the_hosts_beacon(self):
        host = self.peer("host")
        browser = self.peer("browse")
        line = browser.wait_for(lambda l: l.startswith("BEACON"))
        _, game, host_id, address, port, name = line.split(" ")
        self.assertEqual(game, "022b00b2")
        self.assertEqual(address, "127.0.0.1")
        self.assertEqual(port, "24958")  # the game's port, wherever the sockets are
        self.assertEqual(bytes.fromhex(name).decode("utf-16-le"), "netpeer")
        # The host's own beacon record as it went out, parsed by the description.
        sent = host.wait_for(lambda l: l.startswith(f"DELIVER 0 {mid('qzServerMessage'):08x}"))
        beacon = nf.BEACON.parse(bytes.fromhex(sent.split(" ")[5]))
        self.assertEqual(beacon.hostId, int(host_id))
        self.assertEqual(nf.beacon_name(beacon.hostName), b"netpeer")
        self.assertEqual(beacon.hostName[7:], bytes(57))  # zeros after the name
        self.assertEqual(beacon.block, bytes(64))
        # A host started alike in another process is told apart by its ID.
        self.stop(host)
        again = self.peer("host")
        browser.wait_for(lambda l: l.startswith("BEACON") and l.split(" ")[2] != host_id)
        self.stop(browser)
        self.stop(again)

    def test_client_is_logged_in_and_given_a_car(self):
        host = self.peer("host")
        client = self.peer("client", "127.0.0.1")
        car = host.wait_for(lambda l: l.startswith("CAR")).split(" ")
        login = client.wait_for(lambda l: l.startswith(f"DELIVER 1 {mid('qzLogin'):08x}"))
        client_id = int(car[2])
        self.assertEqual(login, f"DELIVER 1 {mid('qzLogin'):08x} 4 0 {client_id.to_bytes(4, 'little').hex()}")
        connect = client.wait_for(lambda l: l.startswith(f"DELIVER 1 {mid('qzConnectMessage'):08x}"))
        record = nf.CONNECT.parse(bytes.fromhex(connect.split(" ")[5]))
        self.assertEqual((record.clientId, record.accepted, record.validated), (client_id, 1, 0))
        self.stop(client)
        host.wait_for(lambda l: l.startswith(f"DELIVER 0 {mid('qzDisconnectMessage'):08x}"))
        self.stop(host)

    def test_every_row_a_client_sends_reaches_the_host_or_stops(self):
        host = self.peer("host")
        sock, reader = self.connect()
        frames = reader.until("qzConnectMessage")
        client_id = nf.LOGIN.parse(frames[0].payload).clientId
        self.assertEqual(frames[0].message, nf.message_id("qzLogin"))
        nf.CONNECT.parse(frames[1].payload)  # bytes 4-15 and the padding are zeros
        car_id = int(host.wait_for(lambda l: l.startswith("CAR")).split(" ")[1])

        expected = []
        first = 0x20
        for row in nf.ROWS:
            name, _, to_host, to_client, host_route, client_route = row
            size = to_host[1] if host_route else to_client[1]
            route = host_route or client_route
            if route.startswith("listener"):
                target = 0
            elif name == "qzCarInput":
                target = car_id
            elif name in ("qzLoadingMessage", "qzLoadScript", "qzStartGame"):
                target = 3
            else:
                target = car_id
            data = payload_for(row, size, first)
            first += 1
            sock.sendall(nf.frame(target, name, data))
            if host_route:
                if host_route.endswith("+id"):
                    data = client_id.to_bytes(4, "little") + data[4:]
                expected.append((target, mid(name), size, client_id, data))
        # A last ping: the host answers it once everything before it was read.
        sock.sendall(nf.frame(0, "qzLobbyPingMessage", b"\xee"))
        expected.append((0, mid("qzLobbyPingMessage"), 1, client_id, b"\xee"))
        answer = reader.until("qzLobbyPingMessage", b"\xee")[-1]
        self.assertEqual(answer.target, 1)
        host.wait_for(lambda l: l.startswith(f"DELIVER 0 {mid('qzLobbyPingMessage'):08x} 1 {client_id} ee"))
        got = [d for d in host.deliveries() if d[1] not in (mid("qzServerMessage"), mid("qzConnectMessage"))]
        self.assertEqual(got, expected)
        sock.close()
        self.stop(host)

    def test_every_row_a_host_sends_reaches_the_client_or_stops(self):
        server = socket.socket()
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind(("127.0.0.1", self.port))
        server.listen(1)
        client = self.peer("client", "127.0.0.1")
        sock, _ = server.accept()
        self.socks.append(sock)
        server.close()
        probes = {"qzLoadingMessage": 3, "qzLoadScript": 3, "qzStartGame": 3, "qzCarData": 4, "qzCarInit": 4,
                  "qzCarSetWeapon": 4, "qzSpecialMessage": 4, "qzCarInput": 4, "qzTriggerMessage": 5, "qzScriptLinkMessage": 5,
                  "qzCreateCarMessage": 5, "qzCreatePedMessage": 5, "qzSpawnBossMessage": 5, "qzTrafficCarPool": 5,
                  "qzAddCarMessage": 5, "qzDelCarMessage": 5, "qzAddParked": 5, "qzDelParked": 5,
                  "qzTriggerAddCheckpoint": 5, "qzTriggerDelCheckpoint": 5, "qzTriggerFinish": 5,
                  "qzEnterHighScores": 5, "qzDeadSequence": 5, "qzMPCreateCarMessage": 5, "qzMPActionMessage": 5,
                  "qzChopperData": 6, "qzChopperRocket": 6, "qzRockData": 6,
                  "qzAirStrikeFire": 7, "qzMissileFire": 7, "qzRocketFire": 7, "qzMineFire": 7,
                  "qzMiniGunFire": 7, "qzMiniGunData": 7, "qzFlamerFire": 7}
        expected = []
        first = 0x40
        for row in nf.ROWS:
            name, _, to_host, to_client, host_route, client_route = row
            size = to_client[1] if client_route else to_host[1]
            target = probes.get(name, 1)
            data = payload_for(row, size, first)
            first += 1
            sock.sendall(nf.frame(target, name, data))
            if client_route:
                expected.append((target, mid(name), size, 0, data))
        sock.sendall(nf.frame(1, "qzLobbyPingMessage", b"\xee"))
        expected.append((1, mid("qzLobbyPingMessage"), 1, 0, b"\xee"))
        client.wait_for(lambda l: l.startswith(f"DELIVER 1 {mid('qzLobbyPingMessage'):08x} 1 0 ee"))
        self.assertEqual(client.deliveries(), expected)
        # The host goes: the client says so and stays up until told to stop.
        sock.close()
        client.wait_for(lambda l: l == "CLOSED")
        self.stop(client)

    def test_a_broken_stream_ends_the_connection_and_a_fifth_is_refused(self):
        host = self.peer("host")
        socks = []
        for _ in range(4):
            sock, reader = self.connect()
            reader.until("qzConnectMessage")
            socks.append((sock, reader))
        fifth, fifth_reader = self.connect()
        self.assertIsNone(fifth_reader.next(), "a full host closes the fifth connection at once")
        # A frame length of 11 can never be a frame: that connection ends.
        broken, broken_reader = socks[0]
        broken.sendall(nf.FRAME_HEADER.build(dict(target=0, message=nf.message_id("qzLobbyPingMessage"), length=11)))
        self.assertIsNone(broken_reader.next())
        host.wait_for(lambda l: l.startswith(f"DELIVER 0 {mid('qzDisconnectMessage'):08x}"))
        # The others are still served.
        sock, reader = socks[1]
        sock.sendall(nf.frame(0, "qzLobbyPingMessage", b"\x01"))
        self.assertEqual(reader.until("qzLobbyPingMessage")[-1].payload, b"\x01")
        self.stop(host)
        self.assertTrue(any("frame of length 11" in e for e in host.errors), host.errors)


class NamespaceTest(unittest.TestCase):
    """Two network namespaces joined by a veth pair, each with its default
    route on it: a host announces to the real 255.255.255.255, which stays
    inside them."""

    def run_ip(self, *args):
        result = subprocess.run(["ip"] + list(args), capture_output=True, text=True)
        if result.returncode != 0:
            raise unittest.SkipTest(f"cannot make network namespaces: ip {' '.join(args)}: {result.stderr.strip()}")

    def setUp(self):
        self.host_ns = f"corvantis{os.getpid()}h"
        self.browser_ns = f"corvantis{os.getpid()}b"
        self.made = []
        self.peers = []
        for ns in (self.host_ns, self.browser_ns):
            self.run_ip("netns", "add", ns)
            self.made.append(ns)
        self.run_ip("-n", self.host_ns, "link", "add", "veth0", "type", "veth", "peer", "name", "veth1",
                    "netns", self.browser_ns)
        for ns, dev, address in ((self.host_ns, "veth0", "10.213.0.1/24"), (self.browser_ns, "veth1", "10.213.0.2/24")):
            self.run_ip("-n", ns, "addr", "add", address, "dev", dev)
            self.run_ip("-n", ns, "link", "set", dev, "up")
            self.run_ip("-n", ns, "link", "set", "lo", "up")
            self.run_ip("-n", ns, "route", "add", "default", "dev", dev)

    def tearDown(self):
        for peer in self.peers:
            if peer.process.poll() is None:
                peer.process.kill()
            peer.process.wait()
            peer.process.stdout.close()
            peer.process.stderr.close()
        for ns in self.made:
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)

    def test_a_browser_in_the_next_namespace_finds_the_host_and_joins(self):
        env = dict(os.environ)
        env.pop("CORVANTIS_NET_PORT", None)
        host_env = dict(env, CORVANTIS_NET_BROADCAST="255.255.255.255")
        host = Peer(["host"], host_env, namespace=self.host_ns)
        self.peers.append(host)
        browser = Peer(["browse"], env, namespace=self.browser_ns)
        self.peers.append(browser)
        beacon = browser.wait_for(lambda l: l.startswith("BEACON")).split(" ")
        self.assertEqual(beacon[1], "022b00b2")
        self.assertEqual(beacon[3], "10.213.0.1")
        self.assertEqual(beacon[4], "24958")
        client = Peer(["client", beacon[3]], env, namespace=self.browser_ns)
        self.peers.append(client)
        client_id = int(host.wait_for(lambda l: l.startswith("CAR")).split(" ")[2])
        client.wait_for(lambda l: l == f"DELIVER 1 {mid('qzLogin'):08x} 4 0 {client_id.to_bytes(4, 'little').hex()}")
        for peer in (client, browser, host):
            self.assertEqual(peer.stop(), 0)
            self.assertEqual(peer.lines[-1], "BYE")


def main():
    global NETPEER
    NETPEER = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)


if __name__ == "__main__":
    main()
