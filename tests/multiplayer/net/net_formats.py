#!/usr/bin/python3
"""The network's frames, host beacon and records written down with
python3-construct, apart from the game's code: the tests build what peers send
with it and parse what the game sends.

  net_formats.py build <kind> name=value ...   prints the bytes in hex
  net_formats.py parse <kind> <hex>            prints name=value lines
  net_formats.py ids <message name> ...        prints each message's ID
  net_formats.py verdicts                      what may pass the wire table
  net_formats.py rows                          name, largest sizes and routes of each row

Byte fields are given and printed in hex; texts as hex of their bytes.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from type_hash import hash_type_name  # noqa: E402

from construct import (Bytes, Const, Float32l, GreedyBytes, Int8sl, Int8ul, Int16ul, Int32sl, Int32ul,
                       Struct, this)


# The ID of a message name (tests/support/type_hash.py).
message_id = hash_type_name


FRAME_HEADER = Struct("target" / Int32sl, "message" / Int32sl, "length" / Int32sl)
FRAME = Struct("target" / Int32sl, "message" / Int32sl, "length" / Int32sl,
               "payload" / Bytes(this.length - 12))

GAME_BLOCK = Struct(
    "text" / Bytes(16),
    "money" / Int32sl,
    "respect" / Int32sl,
    "homies" / Int32sl,
    "progress" / Int32sl,
    "contact" / Int32sl,
    "slide" / Int32sl,
    "mission" / Int32sl,
    "players" / Int32sl,
    "maxPlayers" / Int32sl,
    "unused" / Bytes(12),
)

BEACON = Struct(
    "gameId" / Int32sl,
    "hostId" / Int32sl,
    "port" / Int32sl,
    "hostName" / Bytes(64),
    "block" / Bytes(64),
)

# The wire form of the connect record: nothing travels where the address
# lies in memory, and the padding is zero.
CONNECT = Struct(
    "clientId" / Int32sl,
    "unused" / Const(bytes(12)),
    "accepted" / Int8ul,
    "validated" / Int8ul,
    "padding" / Const(bytes(2)),
)
DISCONNECT = Struct("clientId" / Int32sl)
LOGIN = Struct("clientId" / Int32sl)
HOST = Struct("gameName" / Bytes(64), "block" / Bytes(52))
PLAYER = Struct("clientId" / Int32sl, "name" / Bytes(128), "car" / Int32sl, "colour" / Int32sl,
                "ready" / Int8ul, "padding" / Bytes(3))
START_LOAD = Struct("firstId" / Int32sl, "seed" / Int32sl)
ONE_BYTE = Struct("byte" / Int8ul)
CHAT = Struct("text" / GreedyBytes)
LOADING = Struct("clientId" / Int32sl, "progress" / Float32l, "loaded" / Int8ul, "padding" / Bytes(3))
LOAD_SCRIPT = Struct("nextId" / Int32sl)
CAR_INPUT = Struct(
    "throttle" / Float32l, "brake" / Float32l, "steering" / Float32l, "handbrake" / Float32l,
    "gear" / Int32sl, "buttons" / Int32ul,
    "aimOrigin" / Float32l[3], "aimDirection" / Float32l[3], "aimTarget" / Int32sl, "unused" / Int32sl)
CAR_DATA = Struct(
    "position" / Float32l[3], "rotation" / Float32l[4], "velocity" / Float32l[3], "angular" / Float32l[3],
    "throttle" / Int8ul, "brake" / Int8ul, "handbrake" / Int8ul, "steering" / Int8sl, "gear" / Int8sl,
    "unused1" / Int8ul, "rpm" / Int16ul, "health" / Int8ul, "boost" / Int8ul, "flags" / Int8ul,
    "unused2" / Int8ul)
CAR_INIT = Struct("specialId" / Int32sl)
CAR_SET_WEAPON = Struct("weaponType" / Int32sl, "weaponId" / Int32sl)
TRIGGER = Struct("activator" / Int32sl)
# The car weapons' fire messages.
AIRSTRIKE_FIRE = Struct("target" / Int32sl)
LAUNCH = Struct("position" / Float32l[3], "rotation" / Float32l[4], "speed" / Float32l,
                "aimOrigin" / Float32l[3], "aimDirection" / Float32l[3], "target" / Int32sl)
MINE_FIRE = Struct("start" / Float32l[3], "velocity" / Float32l[3], "fuse" / Float32l, "zero" / Const(bytes(32)))
MINIGUN_DATA = Struct("aimOrigin" / Float32l[3], "aimDirection" / Float32l[3])
SCRIPT_LINK = Struct("nextId" / Int32sl, "activator" / Int32sl)
CREATE_CAR = Struct("activator" / Int32sl, "carId" / Int32sl, "driverId" / Int32sl)
CREATE_PED = Struct("activator" / Int32sl, "entityId" / Int32sl)
CHOPPER_DATA = Struct("position" / Float32l[3], "rotation" / Float32l[4], "target" / Int32sl)
CHOPPER_ROCKET = Struct("position" / Float32l[3], "direction" / Float32l[3], "zero" / Const(0, Int32ul))
ROCK_DATA = Struct("position" / Float32l[3], "velocity" / Float32l[3], "angular" / Float32l[3])
# The street spawners' and the boss spawner's records.
SPAWN_BOSS = Struct("activator" / Int32sl, "bossId" / Int32sl)
TRAFFIC_CAR_POOL = Struct("typeIndex" / Int32sl, "colour" / Int32sl)
ADD_CAR = Struct("poolIndex" / Int32sl, "carId" / Int32sl, "position" / Float32l[3], "rotation" / Float32l[4])
DEL_CAR = Struct("carId" / Int32sl)
ADD_PARKED = Struct("parkedIndex" / Int32sl, "entityId" / Int32sl)
DEL_PARKED = Struct("parkedIndex" / Int32sl)
# The race's records: a gate's car and a lap report.
CHECKPOINT_CAR = Struct("car" / Int32sl)
TRIGGER_FINISH = Struct("car" / Int32sl, "activator" / Int32sl)
# The end of a bankrupt career: the host's next entity ID and the activator.
DEAD_SEQUENCE = Struct("nextId" / Int32sl, "activator" / Int32sl)
# A team's cars: the team, then 32 start locations and 32 car IDs, one entry
# of each per player in record order.
MP_CREATE_CAR = Struct("team" / Int32sl, "locations" / Int32sl[32], "cars" / Int32sl[32])
# A score change or the end of the game: kind, value and an entity.
MP_ACTION = Struct("kind" / Int32sl, "value" / Int32sl, "entity" / Int32sl)

KINDS = {
    "frame": FRAME, "beacon": BEACON, "block": GAME_BLOCK, "connect": CONNECT, "disconnect": DISCONNECT,
    "login": LOGIN, "host": HOST, "player": PLAYER, "startload": START_LOAD, "byte": ONE_BYTE,
    "chat": CHAT, "loading": LOADING, "loadscript": LOAD_SCRIPT, "carinput": CAR_INPUT,
    "cardata": CAR_DATA, "carinit": CAR_INIT, "carsetweapon": CAR_SET_WEAPON, "trigger": TRIGGER,
    "scriptlink": SCRIPT_LINK, "createcar": CREATE_CAR, "chopperdata": CHOPPER_DATA, "chopperrocket": CHOPPER_ROCKET,
    "rockdata": ROCK_DATA, "airstrikefire": AIRSTRIKE_FIRE, "launch": LAUNCH, "minefire": MINE_FIRE,
    "minigundata": MINIGUN_DATA, "createped": CREATE_PED, "spawnboss": SPAWN_BOSS,
    "trafficcarpool": TRAFFIC_CAR_POOL, "addcar": ADD_CAR, "delcar": DEL_CAR, "addparked": ADD_PARKED,
    "delparked": DEL_PARKED, "checkpointcar": CHECKPOINT_CAR, "triggerfinish": TRIGGER_FINISH,
    "deadsequence": DEAD_SEQUENCE, "mpcreatecar": MP_CREATE_CAR, "mpaction": MP_ACTION,
}

# The messages peers may send each other: name, record, payload sizes, and
# where each may go. Targets: None (never), "listener" (0 on the host, 1 on a
# client), "listener+id" and "entity+id" (the host writes the sender's client
# ID into bytes 0-3), "entity", "own car".
ROWS = [
    ("qzLogin", LOGIN, (4, 4), (4, 4), None, "listener"),
    ("qzConnectMessage", CONNECT, (20, 20), (20, 20), None, "listener"),
    ("qzHostMessage", HOST, (116, 116), (116, 116), None, "listener"),
    ("qzKickedMessage", ONE_BYTE, (1, 1), (1, 1), None, "listener"),
    ("qzStartLoadMessage", START_LOAD, (8, 8), (8, 8), None, "listener"),
    ("qzDisconnectMessage", DISCONNECT, (4, 4), (4, 4), "listener+id", "listener"),
    ("qzPlayerMessage", PLAYER, (144, 144), (144, 144), "listener+id", "listener"),
    ("qzLobbyPingMessage", ONE_BYTE, (1, 1), (1, 1), "listener", "listener"),
    ("qzChatMessage", CHAT, (2, 512), (2, 2046), "listener", "listener"),
    ("qzLoadingMessage", LOADING, (12, 12), (12, 12), "entity+id", "entity"),
    ("qzLoadScript", LOAD_SCRIPT, (4, 4), (4, 4), None, "entity"),
    ("qzStartGame", ONE_BYTE, (1, 1), (1, 1), None, "entity"),
    ("qzCarInput", CAR_INPUT, (56, 56), (56, 56), "own car", None),
    ("qzCarData", CAR_DATA, (64, 64), (64, 64), None, "entity"),
    ("qzCarInit", CAR_INIT, (4, 4), (4, 4), None, "entity"),
    ("qzCarSetWeapon", CAR_SET_WEAPON, (8, 8), (8, 8), None, "entity"),
    ("qzSpecialMessage", ONE_BYTE, (1, 1), (1, 1), None, "entity"),
    ("qzTriggerMessage", TRIGGER, (4, 4), (4, 4), None, "entity"),
    ("qzScriptLinkMessage", SCRIPT_LINK, (8, 8), (8, 8), None, "entity"),
    ("qzCreateCarMessage", CREATE_CAR, (12, 12), (12, 12), None, "entity"),
    ("qzCreatePedMessage", CREATE_PED, (8, 8), (8, 8), None, "entity"),
    ("qzSpawnBossMessage", SPAWN_BOSS, (8, 8), (8, 8), None, "entity"),
    ("qzTrafficCarPool", TRAFFIC_CAR_POOL, (8, 8), (8, 8), None, "entity"),
    ("qzAddCarMessage", ADD_CAR, (36, 36), (36, 36), None, "entity"),
    ("qzDelCarMessage", DEL_CAR, (4, 4), (4, 4), None, "entity"),
    ("qzAddParked", ADD_PARKED, (8, 8), (8, 8), None, "entity"),
    ("qzDelParked", DEL_PARKED, (4, 4), (4, 4), None, "entity"),
    ("qzTriggerAddCheckpoint", CHECKPOINT_CAR, (4, 4), (4, 4), None, "entity"),
    ("qzTriggerDelCheckpoint", CHECKPOINT_CAR, (4, 4), (4, 4), None, "entity"),
    ("qzTriggerFinish", TRIGGER_FINISH, (8, 8), (8, 8), None, "entity"),
    ("qzEnterHighScores", ONE_BYTE, (1, 1), (1, 1), None, "entity"),
    ("qzDeadSequence", DEAD_SEQUENCE, (8, 8), (8, 8), None, "entity"),
    ("qzMPCreateCarMessage", MP_CREATE_CAR, (260, 260), (260, 260), None, "entity"),
    ("qzMPActionMessage", MP_ACTION, (12, 12), (12, 12), None, "entity"),
    ("qzChopperData", CHOPPER_DATA, (32, 32), (32, 32), None, "entity"),
    ("qzChopperRocket", CHOPPER_ROCKET, (28, 28), (28, 28), None, "entity"),
    ("qzRockData", ROCK_DATA, (36, 36), (36, 36), None, "entity"),
    ("qzAirStrikeFire", AIRSTRIKE_FIRE, (4, 4), (4, 4), None, "entity"),
    ("qzMissileFire", LAUNCH, (60, 60), (60, 60), None, "entity"),
    ("qzRocketFire", LAUNCH, (60, 60), (60, 60), None, "entity"),
    ("qzMineFire", MINE_FIRE, (60, 60), (60, 60), None, "entity"),
    ("qzMiniGunFire", ONE_BYTE, (1, 1), (1, 1), None, "entity"),
    ("qzMiniGunData", MINIGUN_DATA, (24, 24), (24, 24), None, "entity"),
    ("qzFlamerFire", ONE_BYTE, (1, 1), (1, 1), None, "entity"),
]


# The entities the verdict table supposes on the receiving side: one that
# takes every message and is owned by the sender, one that takes none (also
# the sender's), one that takes every message but belongs to another client,
# and an ID nothing is registered under. The host's sender is client 42.
VERDICT_TARGETS = {"0": 0, "1": 1, "takes": 10, "ignores": 11, "others": 12, "missing": 13}
VERDICT_SIZES = [0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 19, 20, 21, 23, 24, 25, 27, 28, 29, 31, 32, 33, 35, 36, 37,
                 55, 56, 57, 59, 60, 61, 63, 64, 65, 115, 116, 117, 143, 144, 145, 259, 260, 261, 510, 511, 512, 513, 514, 2045,
                 2046, 2047, 2048, 4096]
# Messages no peer may send: the process's own records and queries, and
# messages of the engine that only its entities exchange (the script control
# item's weapon command among them).
LOCAL_ONLY = ["qzServerMessage", "qzNetOwnerQuery", "qzRender", "qzSceneAdd", "qzUpdate", "qzCarWeaponFire"]


def verdict(row, direction, target, size):
    """0 refused, 1 admitted, 2 admitted with the sender's ID written in."""
    name, _, to_host, to_client, host_route, client_route = row
    route = host_route if direction == "host" else client_route
    low, high = to_host if direction == "host" else to_client
    if route is None or not low <= size <= high or (name == "qzChatMessage" and size % 2):
        return 0
    stamped = route.endswith("+id")
    if route.startswith("listener"):
        return (2 if stamped else 1) if target == ("0" if direction == "host" else "1") else 0
    if route.startswith("entity"):
        return (2 if stamped else 1) if target in ("takes", "others") else 0
    return 1 if target in ("takes", "ignores") else 0  # own car


def verdicts():
    for row in ROWS:
        for direction in ("host", "client"):
            for target in VERDICT_TARGETS:
                for size in VERDICT_SIZES:
                    print(row[0], direction, target, size, verdict(row, direction, target, size))
    for name in LOCAL_ONLY:
        for direction in ("host", "client"):
            for target in VERDICT_TARGETS:
                print(name, direction, target, 4, 0)


def frame(target, name, payload):
    return FRAME.build(dict(target=target, message=message_id(name), length=len(payload) + 12,
                            payload=payload))


def beacon_name(raw):
    """A beacon's host name: up to the first NUL of its first 63 bytes."""
    text = raw[:63]
    end = text.find(b"\0")
    return text if end < 0 else text[:end]


def parse_value(text, template):
    if isinstance(template, (bytes, bytearray)):
        return bytes.fromhex(text)
    if isinstance(template, float):
        return float(text)
    if isinstance(template, list):
        return [parse_value(t, template[0]) for t in text.split(",")]
    return int(text, 0)


def zero(sub):
    """The value a field takes when a build does not give it: zeros."""
    inner = getattr(sub, "subcon", sub)
    if isinstance(inner, Bytes):
        return bytes(inner.length) if isinstance(inner.length, int) else b""
    if inner is GreedyBytes:
        return b""
    if inner is Float32l:
        return 0.0
    if hasattr(inner, "count"):
        return [0.0 if inner.subcon is Float32l else 0] * inner.count
    return 0


def build(struct, values):
    full = {}
    for sub in struct.subcons:
        if sub.name is None or isinstance(sub.subcon, Const):
            continue
        value = values.get(sub.name, zero(sub))
        # A short text fills its field and zeros follow it.
        if isinstance(sub.subcon, Bytes) and isinstance(sub.subcon.length, int):
            value = value.ljust(sub.subcon.length, b"\0")
        full[sub.name] = value
    return struct.build(full)


def show(value):
    if isinstance(value, (bytes, bytearray)):
        return value.hex()
    if isinstance(value, list):
        return ",".join(show(v) for v in value)
    return str(value)


def main(argv):
    if argv == ["rows"]:
        for name, _, to_host, to_client, host_route, client_route in ROWS:
            print(name, to_host[1], to_client[1], (host_route or "-").replace(" ", ""),
                  (client_route or "-").replace(" ", ""))
        return 0
    if argv == ["verdicts"]:
        verdicts()
        return 0
    if len(argv) >= 2 and argv[0] == "ids":
        for name in argv[1:]:
            print(message_id(name))
        return 0
    if len(argv) >= 2 and argv[0] == "build":
        struct = KINDS[argv[1]]
        fields = {sub.name: sub for sub in struct.subcons if sub.name}
        values = {}
        for item in argv[2:]:
            name, _, text = item.partition("=")
            values[name] = parse_value(text, zero(fields[name]))
        print(build(struct, values).hex())
        return 0
    if len(argv) == 3 and argv[0] == "parse":
        parsed = KINDS[argv[1]].parse(bytes.fromhex(argv[2]))
        for name, value in parsed.items():
            if not name.startswith("_"):
                print(f"{name}={show(value)}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
