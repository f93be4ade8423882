#!/usr/bin/python3
"""A lobby peer on loopback, written from the construct descriptions
(net_formats.py) apart from the game's code. It writes what it found to a
result file, one line a finding, and "DONE" last.

  lobby_peer.py client PORT RESULT PLAYERS GAME BLOCK
      joins the game's host at 127.0.0.1:PORT and checks byte for byte that
      it is sent qzLogin, a qzConnectMessage and qzPlayerMessage for each
      player present, the host record and its own qzConnectMessage, in this
      order. PLAYERS is "id:name:carhash:colour:ready,..." in arrival order,
      GAME the game name, BLOCK "money,respect,homies,progress,contact,slide,
      mission,players". Then it sends its record ("Py"), a chat line and its
      departure.
  lobby_peer.py host PORT RESULT
      hosts on 127.0.0.1:PORT (RESULT says "LISTENING" once it does), takes
      one client and plays a host lobby at it: qzLogin {7}, the present
      player 3 ("Host") and the newcomer 7, the host record "Py game", a chat
      line and a ping; it checks the client's record names client 7 "Ana",
      relays it, then kicks the client.
  lobby_peer.py player PORT RESULT NAME
      joins the game's host at 127.0.0.1:PORT as a player of that name, says
      it is ready, pings the host every second and writes "JOINED id" once
      its login came and "STARTED" when the host starts the game; a host
      that lets it go first is a failure.
  lobby_peer.py flood PORT RESULT
      joins the game's host and, once logged in ("JOINED id"), sends chat
      lines of one character (and a ping now and then) as fast as the host
      takes them until the host closes the connection ("DROPPED").
"""
import select
import os
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "net"))
import net_formats as nf  # noqa: E402

WAIT = 60.0  # seconds: a bound for a busy machine, never a measure
GAME_ID = 0x022B00B2


def write(result, line):
    with open(result, "a") as out:
        out.write(line + "\n")


def wide(text, units):
    raw = text.encode("utf-16-le")
    return raw + bytes(units * 2 - len(raw))


def narrow(text, size):
    raw = text.encode("latin-1")[:size]
    return raw + bytes(size - len(raw))


def player_record(client_id, name, car, colour, ready):
    return nf.PLAYER.build(dict(clientId=client_id, name=wide(name[:63], 64), car=car, colour=colour, ready=ready,
                                padding=bytes(3)))


def connect_record(client_id, validated=0):
    return nf.CONNECT.build(dict(clientId=client_id, accepted=1, validated=validated))


def block_record(values, text="Corvantis race"):
    money, respect, homies, progress, contact, slide, mission, players = values
    return nf.GAME_BLOCK.build(dict(text=narrow(text, 15) + b"\0", money=money, respect=respect, homies=homies,
                                    progress=progress, contact=contact, slide=slide, mission=mission,
                                    players=players, maxPlayers=4, unused=bytes(12)))


class Stream:
    """Whole frames off a socket, with a bound on the wait."""

    def __init__(self, sock):
        self.sock = sock
        self.sock.settimeout(WAIT)
        self.held = b""

    def frame(self):
        while True:
            if len(self.held) >= 12:
                length = int.from_bytes(self.held[8:12], "little", signed=True)
                if len(self.held) >= length:
                    raw, self.held = self.held[:length], self.held[length:]
                    return raw
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.held += chunk

    def send(self, target, name, payload):
        self.sock.sendall(nf.frame(target, name, payload))


def run_client(port, result, players, game, block):
    present = []
    for item in players.split(","):
        client_id, name, car, colour, ready = item.split(":")
        present.append((int(client_id), name, int(car), int(colour), int(ready)))
    values = [int(v) for v in block.split(",")]
    sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
    stream = Stream(sock)
    login = stream.frame()
    if login is None or len(login) != 16:
        write(result, "FAIL no qzLogin")
        return
    own = int.from_bytes(login[12:16], "little", signed=True)
    expected = [nf.frame(1, "qzLogin", nf.LOGIN.build(dict(clientId=own)))]
    for client_id, name, car, colour, ready in present:
        expected.append(nf.frame(1, "qzConnectMessage", connect_record(client_id)))
        expected.append(nf.frame(1, "qzPlayerMessage", player_record(client_id, name, car, colour, ready)))
    host = nf.HOST.build(dict(gameName=narrow(game, 64), block=block_record(values)[:52]))
    expected.append(nf.frame(1, "qzHostMessage", host))
    expected.append(nf.frame(1, "qzConnectMessage", connect_record(own)))
    got = [login] + [stream.frame() for _ in expected[1:]]
    for i, (want, have) in enumerate(zip(expected, got)):
        if want != have:
            write(result, "FAIL frame %d: want %s have %s" % (i, want.hex(), (have or b"").hex()))
            return
    write(result, "JOINED %d" % own)
    stream.send(0, "qzPlayerMessage", player_record(0, "Py", 0, 0, 0))
    stream.send(0, "qzChatMessage", "hi all".encode("utf-16-le"))
    stream.send(0, "qzDisconnectMessage", nf.DISCONNECT.build(dict(clientId=own)))
    # The host drops the connection once it hears the departure.
    end = time.monotonic() + WAIT
    while time.monotonic() < end and stream.frame() is not None:
        pass
    write(result, "OK")


def run_host(port, result):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    listener.settimeout(WAIT)
    write(result, "LISTENING")
    sock, _ = listener.accept()
    stream = Stream(sock)
    stream.send(1, "qzLogin", nf.LOGIN.build(dict(clientId=7)))
    stream.send(1, "qzConnectMessage", connect_record(3))
    stream.send(1, "qzPlayerMessage", player_record(3, "Host", nf.message_id("nothing"), 0, 1))
    host = nf.HOST.build(dict(gameName=narrow("Py game", 64), block=block_record([1, 2, 3, 4, 0, 0, 0, 2])[:52]))
    stream.send(1, "qzHostMessage", host)
    stream.send(1, "qzConnectMessage", connect_record(7))
    stream.send(1, "qzChatMessage", "Host: hi".encode("utf-16-le"))
    # The client's own record comes after the login; pings may come between.
    record = None
    while record is None:
        raw = stream.frame()
        if raw is None:
            write(result, "FAIL the client closed")
            return
        fields = nf.FRAME.parse(raw)
        if fields.target == 0 and fields.message == nf.message_id("qzPlayerMessage"):
            record = nf.PLAYER.parse(fields.payload)
        elif fields.target == 0 and fields.message == nf.message_id("qzLobbyPingMessage"):
            stream.send(1, "qzLobbyPingMessage", b"\0")
    name = record.name.decode("utf-16-le").split("\0")[0]
    if record.clientId != 7 or name != "Ana":
        write(result, "FAIL the record names client %d %r" % (record.clientId, name))
        return
    write(result, "RECORD %d %s" % (record.clientId, name))
    # As a host relays every record, then sends the player away.
    stream.send(1, "qzPlayerMessage", nf.PLAYER.build(record))
    stream.send(1, "qzKickedMessage", b"\0")
    sock.close()
    write(result, "OK")


def join(port, result):
    """A connection to the host and the client ID of its login."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=WAIT)
    stream = Stream(sock)
    while True:
        raw = stream.frame()
        if raw is None:
            raise RuntimeError("the host closed before the login")
        fields = nf.FRAME.parse(raw)
        if fields.message == nf.message_id("qzLogin"):
            own = nf.LOGIN.parse(fields.payload).clientId
            write(result, "JOINED %d" % own)
            return stream, own


def run_player(port, result, name):
    stream, own = join(port, result)
    stream.send(0, "qzPlayerMessage", player_record(own, name, 0, 0, 1))
    end = time.monotonic() + WAIT
    next_ping = 0.0
    while time.monotonic() < end:
        if time.monotonic() >= next_ping:
            stream.send(0, "qzLobbyPingMessage", b"\0")
            next_ping = time.monotonic() + 1.0
        if not stream.held and not select.select([stream.sock], [], [], 0.1)[0]:
            continue
        raw = stream.frame()
        if raw is None:
            write(result, "FAIL the host let the player go")
            return
        if nf.FRAME.parse(raw).message == nf.message_id("qzStartLoadMessage"):
            write(result, "STARTED")
            return
    write(result, "FAIL no start")


def run_flood(port, result):
    stream, _ = join(port, result)
    # A ping in every burst: the flood, not silence, is what must end it.
    line = nf.frame(0, "qzChatMessage", "x".encode("utf-16-le"))
    burst = nf.frame(0, "qzLobbyPingMessage", b"\0") + line * 4096
    try:
        while True:
            stream.sock.sendall(burst)
    except TimeoutError:
        write(result, "FAIL the host stopped reading")
    except OSError:
        write(result, "DROPPED")


def main(argv):
    if len(argv) >= 3 and argv[0] in ("client", "host", "player", "flood"):
        port, result = int(argv[1]), argv[2]
        try:
            if argv[0] == "client" and len(argv) == 6:
                run_client(port, result, argv[3], argv[4], argv[5])
            elif argv[0] == "host":
                run_host(port, result)
            elif argv[0] == "player" and len(argv) == 4:
                run_player(port, result, argv[3])
            elif argv[0] == "flood":
                run_flood(port, result)
            else:
                write(result, "FAIL usage")
        except Exception as error:  # every failure reaches the test's report
            write(result, "FAIL %r" % (error,))
        write(result, "DONE")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
