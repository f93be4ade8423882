#!/usr/bin/python3
"""The settings and profile file "Misc\\Config.OVS" described with construct,
apart from the game's own reader and writer: it makes the test fixtures and
checks every file the game saves.

  config_ovs.py fixture v1|v2 OUT [FIELD=VALUE ...]
                                    writes a fixture, with top-level number
                                    or string fields changed ("ownedCars="
                                    empties the owned cars, "ownedCars=A,,B"
                                    holds an empty name; "raceTimes=T,..."
                                    gives the first track these race times)
  config_ovs.py parse FILE          prints the file as JSON; exit 1 when it is
                                    not a complete settings file
"""
import json
import sys

from construct import (Bytes, Const, Float32l, IfThenElse, Int8ul, Int32sl, OneOf, PrefixedArray, Struct,
                       Terminated, this)

V1 = 0x10000001
V2 = 0x10000002

# An 8-bit string: a character count, then one byte per character.
String8 = Struct("n" / Int32sl, "data" / Bytes(this.n))
# A UTF-16 string: a character count, then one 16-bit unit per character.
String16 = Struct("n" / Int32sl, "data" / Bytes(this.n * 2))
# Player and game names: UTF-16 from version 2 on.
Name = IfThenElse(this._root.version == V2, String16, String8)
Bool = OneOf(Int8ul, [0, 1])

Profile = Struct(
    "deviceKey" / Int32sl,
    "pairs" / PrefixedArray(Int32sl, Struct("first" / Int32sl, "second" / Int32sl)),
    "optionFlag" / Bool,
    "optionValue" / Float32l,
)
Entry = Struct("player" / Name, "car" / Name, "time" / Float32l)
Track = Struct(
    "track" / String8,
    "raceTimes" / PrefixedArray(Int32sl, Entry),
    "lapTimes" / PrefixedArray(Int32sl, Entry),
)
ConfigOvs = Struct(
    Const(b"QZ2"),
    "version" / OneOf(Int32sl, [V1, V2]),
    "displayMode" / String8,
    "textureDetail" / Int32sl,
    "shaderDetail" / Int32sl,
    "motionBlur" / Int32sl,
    "environmentMapEveryFrame" / Int32sl,
    "carReflections" / Int32sl,
    "gammaFloor" / Int32sl,
    "gammaContrast" / Int32sl,
    "effectsVolume" / Float32l,
    "musicVolume" / Float32l,
    "profiles" / PrefixedArray(Int32sl, Profile),
    "currentProfile" / Int32sl,
    "playerName" / Name,
    "respect" / Int32sl,
    "money" / Int32sl,
    "homies" / Int32sl,
    "progress" / Int32sl,
    "ownedCars" / PrefixedArray(Int32sl, String8),
    "currentCar" / String8,
    "carColour" / Int32sl,
    "carOption" / Bool,
    "careerStarted" / Bool,
    "lastContact" / Int32sl,
    "lastMission" / Int32sl,
    "raceResults" / PrefixedArray(Int32sl, Struct("name" / String8, "won" / Int32sl)),
    "trackRecords" / PrefixedArray(Int32sl, Track),
    "gameName" / Name,
    "reserved" / Int32sl,
    "localBrowser" / Int32sl,
    Terminated,
)


def s8(text):
    data = text.encode("latin-1")
    return dict(n=len(data), data=data)


def s16(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return dict(n=len(data) // 2, data=data)


def fixture(version):
    name = s16 if version == V2 else s8
    keyboard = [(200, -1), (208, -1), (203, -1), (205, -1), (57, 56), (29, 157),
                (30, -1), (44, -1), (35, -1), (38, -1), (46, -1), (48, -1)]
    # A joystick profile as stored: the first joystick's codes (269 + n).
    joystick = [(269 + 130, -1), (269 + 131, -1), (269 + 128, -1), (269 + 129, -1), (269 + 3, 17),
                (269 + 2, -1), (269 + 5, -1), (269 + 4, -1), (269 + 7, -1), (269 + 6, -1), (269 + 0, -1),
                (269 + 1, -1)]

    def pairs(items):
        return [dict(first=a, second=b) for a, b in items]

    def entry(player, car, time):
        return dict(player=name(player), car=name(car), time=time)

    player = "Zo\u00eb \u0141ukasz" if version == V2 else "Zo\u00eb"
    return dict(
        version=version,
        displayMode=s8("1024*768@32"),
        textureDetail=1, shaderDetail=2, motionBlur=0, environmentMapEveryFrame=1, carReflections=3,
        gammaFloor=12, gammaContrast=40, effectsVolume=0.25, musicVolume=0.75,
        profiles=[
            dict(deviceKey=-1, pairs=pairs(keyboard), optionFlag=0, optionValue=0.0),
            dict(deviceKey=0x334D7D82, pairs=pairs(joystick), optionFlag=1, optionValue=0.5),
        ],
        currentProfile=1,
        playerName=name(player),
        respect=1500, money=-20, homies=2, progress=7,
        ownedCars=[s8("Scooter1"), s8("Caf\u00e9 Racer")],
        currentCar=s8("Caf\u00e9 Racer"),
        carColour=3, carOption=0, careerStarted=1, lastContact=1, lastMission=4,
        raceResults=[dict(name=s8("Scripts\\Race1.qzScript"), won=1),
                     dict(name=s8("Scripts\\Race1.qzScript"), won=0)],
        trackRecords=[
            dict(track=s8("Harbour"),
                 raceTimes=[entry(player, "Scooter1", 61.5), entry("Olvek", "Caf\u00e9 Racer", 75.25)],
                 lapTimes=[entry("Olvek", "Scooter1", 20.125)]),
            dict(track=s8("Empty"), raceTimes=[], lapTimes=[]),
        ],
        gameName=name("Friday game" if version == V1 else "Friday \u2013 game"),
        reserved=4, localBrowser=0,
    )


def to_json(value):
    if isinstance(value, dict):
        if set(value.keys()) >= {"n", "data"} and isinstance(value.get("data"), bytes):
            data = value["data"]
            wide = len(data) == 2 * value["n"] and value["n"] > 0 and len(data) != value["n"]
            return data.decode("utf-16-le", "surrogatepass") if wide else data.decode("latin-1")
        return {k: to_json(v) for k, v in value.items() if not k.startswith("_")}
    if isinstance(value, list):
        return [to_json(v) for v in value]
    return value


def changed(record, version, assignments):
    for assignment in assignments:
        key, value = assignment.split("=", 1)
        if key == "raceTimes":
            name = s16 if version == V2 else s8
            record["trackRecords"][0]["raceTimes"] = [
                dict(player=name("P%d" % i), car=name("Scooter1"), time=float(time))
                for i, time in enumerate(value.split(",")) if time]
            continue
        if key not in record:
            raise SystemExit("config_ovs.py: no field %s" % key)
        old = record[key]
        if key == "ownedCars":
            record[key] = [s8(name) for name in value.split(",")] if value else []
        elif isinstance(old, dict):
            # The names that follow the file version are 16-bit in version 2.
            wide = version == V2 and len(old["data"]) == 2 * old["n"] and old["n"] > 0
            record[key] = s16(value) if wide else s8(value)
        elif isinstance(old, float):
            record[key] = float(value)
        else:
            record[key] = int(value)
    return record


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "fixture":
        version = {"v1": V1, "v2": V2}[sys.argv[2]]
        record = changed(fixture(version), version, sys.argv[4:])
        with open(sys.argv[3], "wb") as out:
            out.write(ConfigOvs.build(record))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "parse":
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        try:
            parsed = ConfigOvs.parse(data)
        except Exception as error:  # construct reports every kind of mismatch
            print("not a settings file: %s" % error, file=sys.stderr)
            return 1
        print(json.dumps(to_json(parsed), sort_keys=True, ensure_ascii=True))
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
