#!/usr/bin/python3
"""A lobby web server for tests, written apart from the game's code: the six
form scripts, answered with chunked text/html, one <WORD data> reply per
chunk, data escaped with this file's own encoder. It binds 127.0.0.1 only,
on a free port, and exits by itself after LIMIT seconds.

  lobby_server.py serve PORTFILE RECORD STATE LIMIT [MODE]
      writes its port to PORTFILE once it listens; appends every raw request
      to RECORD (one line a request, its bytes in hex); writes its host list
      to STATE after every change ("id<TAB>name<TAB>players" lines, the
      host's name and player count as the latest update gave them). MODE
      makes it hostile to every request: garbage, nothtml, hugechunk, flood,
      silence, slow, reset; "backlog" listens without ever accepting, the
      backlog filled by its own connections; "joinmany" lists one game of
      its own ("Bravo den", 1 of 4 players, ID 7) and answers every join
      with three CC_OK chunks naming 127.0.0.1.
  lobby_server.py escape HEX
      prints the escaped form of the bytes.
"""
import http.server
import os
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

PATHS = ("/Game_CreateHost.php", "/Game_UpdateHost.php", "/Game_DestroyHost.php", "/Game_GetHosts.php",
         "/Game_ClientConnect.php", "/Game_ValidateClient.php")


def escape(data):
    out = []
    for b in data:
        if b < 32 or b > 126 or b == 0x24:
            out.append("$%02X" % b)
        else:
            out.append(chr(b))
    return "".join(out)


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "$" and text[i + 1:i + 2] == "Z":
            break
        if c == "$" and all(ch in "0123456789abcdefABCDEF" for ch in text[i + 1:i + 3]) and len(text) >= i + 3:
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
            continue
        out.append(ord(c) & 0xFF)
        i += 1
    return bytes(out)


class Tee:
    """The request stream, keeping every byte the handler reads."""

    def __init__(self, stream):
        self.stream = stream
        self.seen = bytearray()

    def readline(self, *args):
        line = self.stream.readline(*args)
        self.seen += line
        return line

    def read(self, *args):
        data = self.stream.read(*args)
        self.seen += data
        return data

    def __getattr__(self, name):
        return getattr(self.stream, name)


class Lobby:
    def __init__(self, record, state):
        self.lock = threading.Lock()
        self.record = record
        self.state = state
        self.hosts = {}  # id -> {"ip", "record"}
        self.joining = {}  # host id -> client addresses asked to join
        self.next_id = 1
        self.write_state()

    def write_state(self):
        lines = []
        for hid, host in sorted(self.hosts.items()):
            rec = host["record"]
            name = rec[:64].split(b"\0")[0].decode("latin-1")
            players = struct.unpack_from("<i", rec, 64 + 44)[0] if len(rec) >= 116 else 0
            lines.append("%d\t%s\t%d\n" % (hid, name, players))
        tmp = self.state + ".tmp"
        with open(tmp, "w") as out:
            out.write("".join(lines))
        os.replace(tmp, self.state)

    def host_of(self, ip):
        for hid, host in self.hosts.items():
            if host["ip"] == ip:
                return hid
        return None

    def answer(self, path, form, ip):
        with self.lock:
            if path == "/Game_CreateHost.php":
                old = self.host_of(ip)
                if old is not None:
                    del self.hosts[old]
                hid = self.next_id
                self.next_id += 1
                self.hosts[hid] = {"ip": ip, "record": bytes(116)}
                self.write_state()
                return ["<CH_OK>"]
            if path == "/Game_UpdateHost.php":
                hid = self.host_of(ip)
                data = unescape(form.get("Data", ""))
                if hid is None or len(data) != 116:
                    return []
                self.hosts[hid]["record"] = data
                self.write_state()
                return ["<UH_OK>"]
            if path == "/Game_DestroyHost.php":
                hid = self.host_of(ip)
                if hid is not None:
                    del self.hosts[hid]
                    self.joining.pop(hid, None)
                    self.write_state()
                return ["<DH_OK>"]
            if path == "/Game_GetHosts.php":
                replies = []
                for hid, host in sorted(self.hosts.items()):
                    rec = host["record"]
                    listed = rec[:64] + rec[64:116] + bytes(12)
                    replies.append("<GH_OK %d %s>" % (hid, escape(listed)))
                return replies
            if path == "/Game_ClientConnect.php":
                try:
                    hid = int(form.get("HostID", ""))
                except ValueError:
                    hid = None
                if hid not in self.hosts:
                    return ["<CC_NOTOK>"]
                self.joining.setdefault(hid, []).append(ip)
                return ["<CC_OK %s>" % escape(self.hosts[hid]["ip"].encode())]
            if path == "/Game_ValidateClient.php":
                hid = self.host_of(ip)
                asked = form.get("IP", "")
                if hid is not None and asked in self.joining.get(hid, []):
                    self.joining[hid].remove(asked)
                    return ["<VC_OK %s>" % escape(asked.encode())]
                return ["<VC_NOTOK>"]
        return []


def make_handler(lobby, mode):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def setup(self):
            super().setup()
            self.rfile = Tee(self.rfile)

        def log_message(self, *args):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length > 0 else b""
            with lobby.lock:
                with open(lobby.record, "a") as out:
                    out.write(bytes(self.rfile.seen).hex() + "\n")
            self.rfile.seen = bytearray()
            if mode == "joinmany":
                self.join_many()
                return
            if mode:
                self.hostile()
                return
            # Forms are split on '&' and '='; values are taken as they stand,
            # since the game escapes its data its own way.
            form = {}
            for pair in body.decode("latin-1").strip("\r\n").split("&"):
                key, _, value = pair.partition("=")
                form[key] = value
            replies = lobby.answer(self.path, form, self.client_address[0]) if self.path in PATHS else []
            self.send_response(200 if self.path in PATHS else 404)
            self.send_header("Content-Type", "text/html; charset=ISO-8859-1")
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for reply in replies:
                data = reply.encode("latin-1")
                self.wfile.write(b"%X\r\n%s\r\n" % (len(data), data))
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
            self.close_connection = True

        def head(self, content_type="text/html"):
            return ("HTTP/1.1 200 OK\r\nContent-Type: %s\r\nTransfer-Encoding: chunked\r\n\r\n" % content_type).encode()

        def join_many(self):
            if self.path == "/Game_GetHosts.php":
                block = b"Race".ljust(16, b"\0") + struct.pack("<9i", 0, 0, 0, 0, 0, 0, 0, 1, 4) + bytes(12)
                replies = ["<GH_OK 7 %s>" % escape(b"Bravo den".ljust(64, b"\0") + block)]
            elif self.path == "/Game_ClientConnect.php":
                replies = ["<CC_OK 127.0.0.1>"] * 3
            else:
                replies = []
            body = b"".join(b"%X\r\n%s\r\n" % (len(r), r.encode("latin-1")) for r in replies)
            self.close_connection = True
            self.wfile.write(self.head() + body + b"0\r\n\r\n")
            self.wfile.flush()

        def hostile(self):
            w = self.wfile
            self.close_connection = True
            try:
                if mode == "garbage":
                    w.write(os.urandom(4096) + b"\r\n\r\n" + os.urandom(4096))
                elif mode == "nothtml":
                    w.write(self.head("text/plain") + b"7\r\n<CH_OK>\r\n0\r\n\r\n")
                elif mode == "hugechunk":
                    w.write(self.head() + b"7FFFFFFFFFFFFFFF\r\n<CH_OK>")
                elif mode == "flood":
                    w.write(self.head())
                    piece = b"FFFF\r\n" + b"<" * 0xFFFF + b"\r\n"
                    for _ in range(50 * 1024 * 1024 // len(piece)):
                        w.write(piece)
                elif mode == "silence":
                    time.sleep(3600)
                elif mode == "slow":
                    for b in self.head() + b"7\r\n<CH_OK>\r\n0\r\n\r\n":
                        w.write(bytes([b]))
                        w.flush()
                        time.sleep(1.0)
                elif mode == "reset":
                    w.write(self.head() + b"7\r\n<CH_")
                    w.flush()
                    self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    self.connection.close()
                    return
                w.flush()
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def serve(port_file, record, state, limit, mode):
    # Gone after the run's limit, whatever the test that started it did.
    threading.Timer(limit, lambda: os._exit(0)).start()
    open(record, "a").close()
    if mode == "backlog":
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(0)
        port = listener.getsockname()[1]
        fillers = []
        for _ in range(8):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", port))
            except (BlockingIOError, OSError):
                pass
            fillers.append(s)
        publish(port_file, port)
        time.sleep(limit + 1)
        return
    lobby = Lobby(record, state)
    server = Server(("127.0.0.1", 0), make_handler(lobby, mode))
    publish(port_file, server.server_address[1])
    server.serve_forever()


def publish(port_file, port):
    tmp = port_file + ".tmp"
    with open(tmp, "w") as out:
        out.write("%d\n" % port)
    os.replace(tmp, port_file)


def main():
    if sys.argv[1] == "escape":
        print(escape(bytes.fromhex(sys.argv[2])))
        return
    if sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]), sys.argv[6] if len(sys.argv) > 6 else "")


if __name__ == "__main__":
    main()
