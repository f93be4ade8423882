#!/usr/bin/python3
"""Writes the seeds of the lobby fuzz targets into fuzz/seeds/, from the
construct descriptions of the frames and records (net_formats.py), apart from
the game's code. Run again after a record changes.

  lobby_host:    a chunking byte, a frame-time byte, then a client's stream
                 into the host lobby (its record, chat, ping answers, a
                 rename, readiness, its departure).
  lobby_client:  the same two bytes, then a host's stream into a client
                 lobby (login, the players present, the host record, chat,
                 pings, a start, a kick).
  lan_browser:   datagrams, each a length byte (half the length), a sender
                 byte and a frame-time byte before its bytes.
  live_browser:  lobby server replies, each a word byte (GH_OK, CH_OK, CC_OK,
                 CC_NOTOK, CH_NOTOK, UH_OK, VC_OK by its value modulo 7) and
                 a length byte (half the length) before its data.
  lobby_records: a block, a host record, a player record, a start record, a
                 chat line and "CONNECT" arguments.
  readiness:     a side byte (odd: the host's screen), a seed byte, a
                 frame-time byte, then the peer's readiness messages to the
                 loading screen (ID 4 on the host, 2000 on a client).
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "multiplayer", "net"))
import net_formats as nf  # noqa: E402

GAME_ID = 0x022B00B2
SCOOTER = nf.message_id("SCOOTER1")


def wide(text, units):
    raw = text.encode("utf-16-le")[: units * 2]
    return raw + bytes(units * 2 - len(raw))


def narrow(text, size):
    raw = text.encode("latin-1")[:size]
    return raw + bytes(size - len(raw))


def player(client_id, name, car=SCOOTER, colour=0, ready=0):
    return nf.PLAYER.build(dict(clientId=client_id, name=wide(name, 64), car=car, colour=colour, ready=ready,
                                padding=bytes(3)))


def block(text="Corvantis race", contact=1, mission=2, players=2):
    return nf.GAME_BLOCK.build(dict(text=narrow(text, 16), money=500, respect=900, homies=2, progress=3,
                                    contact=contact, slide=0, mission=mission, players=players, maxPlayers=4,
                                    unused=bytes(12)))


def connect(client_id):
    return nf.CONNECT.build(dict(clientId=client_id, accepted=1, validated=1))


def write(target, name, data):
    folder = os.path.join(here, "seeds", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def host_seeds():
    f = nf.frame
    joined = [f(0, "qzPlayerMessage", player(0, "Bravo")), f(0, "qzChatMessage", "hello".encode("utf-16-le")),
              f(0, "qzLobbyPingMessage", b"\0"), f(0, "qzPlayerMessage", player(0, "Bravo", ready=1))]
    write("lobby_host", "join_chat_ready", bytes([3, 4]) + b"".join(joined))
    odd = [f(0, "qzPlayerMessage", player(0, "A" * 70, car=-1, colour=99)),
           f(0, "qzPlayerMessage", player(0, "Renamed", colour=-5)),
           f(0, "qzChatMessage", b"x" * 1023), f(0, "qzHostMessage", bytes(116)),
           f(0, "qzDisconnectMessage", nf.DISCONNECT.build(dict(clientId=0)))]
    write("lobby_host", "rename_odd_leave", bytes([200, 1]) + b"".join(odd))


def client_seeds():
    f = nf.frame
    host = nf.HOST.build(dict(gameName=narrow("Alpha game", 64), block=block()[:52]))
    join = [f(1, "qzLogin", nf.LOGIN.build(dict(clientId=7))), f(1, "qzConnectMessage", connect(3)),
            f(1, "qzPlayerMessage", player(3, "Alpha", ready=1)), f(1, "qzHostMessage", host),
            f(1, "qzConnectMessage", connect(7)), f(1, "qzChatMessage", "Alpha: hi".encode("utf-16-le")),
            f(1, "qzLobbyPingMessage", b"\0"), f(1, "qzPlayerMessage", player(7, "Bravo", ready=1)),
            f(1, "qzStartLoadMessage", nf.START_LOAD.build(dict(firstId=100, seed=5)))]
    write("lobby_client", "join_chat_start", bytes([5, 2]) + b"".join(join))
    hostile = [f(1, "qzLogin", nf.LOGIN.build(dict(clientId=7)))]
    for client_id in (20, 20, 21, 22, 23, 24):
        hostile.append(f(1, "qzConnectMessage", connect(client_id)))
    bad = nf.HOST.build(dict(gameName=b"G" * 64, block=block("T" * 16, contact=99, mission=-5)[:52]))
    hostile += [f(1, "qzHostMessage", bad), f(1, "qzDisconnectMessage", nf.DISCONNECT.build(dict(clientId=21))),
                f(1, "qzKickedMessage", b"\0")]
    write("lobby_client", "six_connects_bad_host_kick", bytes([90, 7]) + b"".join(hostile))


def beacon(game_id, host_id, port, name, players):
    raw = nf.BEACON.build(dict(gameId=game_id, hostId=host_id, port=port, hostName=narrow(name, 64),
                               block=block(name[:15], players=players)))
    return bytes([len(raw) // 2]) + raw


def browser_seeds():
    # Sender byte, then frame time in twentieths of a second.
    alpha = beacon(GAME_ID, 7, 24958, "Alpha game", 1)
    other = beacon(0x12345678, 9, 24958, "Other game", 1)
    full = beacon(GAME_ID, 8, 3001, "Full game", 4)
    seed = (alpha[:1] + bytes([0, 10]) + alpha[1:] + other[:1] + bytes([1, 10]) + other[1:] + full[:1] +
            bytes([2, 10]) + full[1:] + alpha[:1] + bytes([0, 255]) + alpha[1:])
    write("lan_browser", "alpha_other_full_age", seed)

    def reply(word, data=b""):
        return bytes([("GH_OK", "CH_OK", "CC_OK").index(word), len(data) // 2]) + data
    listed = b"420 " + narrow("Bravo den", 64) + block("Bravo den", players=1)
    write("live_browser", "listed_join_twice",
          reply("GH_OK", listed) + reply("CC_OK", b"10.0.0.9") + reply("CC_OK", b"10.0.0.8"))
    write("live_browser", "open_then_join", reply("CH_OK") + reply("CC_OK", b"10.0.0.9"))


def record_seeds():
    write("lobby_records", "block", block("T" * 16))
    write("lobby_records", "host", nf.HOST.build(dict(gameName=b"G" * 64, block=block()[:52])))
    write("lobby_records", "player", player(3, "Alpha", ready=1))
    write("lobby_records", "start", nf.START_LOAD.build(dict(firstId=100, seed=5)))
    write("lobby_records", "chat", "Alpha: hi".encode("utf-16-le"))
    for name, text in (("connect_port", "127.0.0.1:24958"), ("connect_huge", "h:99999999999999999999")):
        write("lobby_records", name, text.encode("latin-1"))


def loading(progress, loaded):
    return nf.LOADING.build(dict(clientId=0, progress=progress, loaded=loaded, padding=bytes(3)))


def readiness_seeds():
    f = nf.frame
    reports = [f(4, "qzLoadingMessage", loading(0.5, 0)), f(4, "qzLoadingMessage", loading(float("nan"), 1)),
               f(4, "qzLoadingMessage", loading(1.0, 0)), f(4, "qzLoadingMessage", loading(1.0, 1))]
    write("readiness", "host_reports", bytes([1, 0, 40]) + b"".join(reports))
    early = [f(2000, "qzLoadScript", nf.LOAD_SCRIPT.build(dict(nextId=5555))), f(2000, "qzStartGame", b"\0"),
             f(2000, "qzLoadingMessage", loading(0.25, 0))]
    write("readiness", "client_early_start", bytes([0, 9, 40]) + b"".join(early))


if __name__ == "__main__":
    host_seeds()
    client_seeds()
    browser_seeds()
    record_seeds()
    readiness_seeds()
