#!/usr/bin/python3
"""Mission files (".qzScript") described with construct, apart from the
game's serialiser and the editor: the header, object references (a serial
index, then at the first reference the class ID and the object's record), the
trigger part every node ends with, the start trigger with its teams and
forced cars, the time trigger, and a race's checkpoint and finish. It builds fixtures and checks every file
the editor saves.

  qzscript_format.py parse FILE   prints the file as JSON: the version and the
                                  roots, each object inline at its first
                                  reference ({"index", "class", "fields"}),
                                  later ones as {"ref": index}, null ones as
                                  {"index", "null": true}; exit 1 when it is
                                  not a complete mission of known classes
  qzscript_format.py outline FILE the same as lines: "version N", "roots R...",
                                  then one line per object in file order,
                                  "#INDEX CLASS rect=L,T,R,B targets=R,...
                                  FIELD=VALUE...", with references as #INDEX
                                  and null ones as "null"
  qzscript_format.py build OUT    writes the JSON read from standard input in
                                  the same shape; fields left out take the
                                  game's defaults
"""
import json
import os
import sys

from construct import (Array, Const, Construct, Container, ExplicitError, Float32l, If, Int8ul, Int32sl,
                       ListContainer, PascalString, PrefixedArray, Struct, Terminated, this)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from type_hash import hash_type_name  # noqa: E402


class ObjectRef(Construct):
    """A reference: the serial index alone when the object was met before,
    else the index, the class ID (0: null) and the object's record."""

    def _parse(self, stream, context, path):
        seen = context._params.seen
        index = Int32sl._parsereport(stream, context, path)
        if index in seen:
            return {"ref": index}
        class_id = Int32sl._parsereport(stream, context, path)
        if class_id == 0:
            return {"index": index, "null": True}
        if class_id not in CLASSES:
            raise ExplicitError("unknown class ID %d (index %d)" % (class_id, index), path=path)
        name, record = CLASSES[class_id]
        seen.add(index)
        fields = record._parsereport(stream, context, path)
        return {"index": index, "class": name, "fields": fields}

    def _build(self, obj, stream, context, path):
        if "ref" in obj:
            Int32sl._build(obj["ref"], stream, context, path)
            return obj
        Int32sl._build(obj["index"], stream, context, path)
        if obj.get("null"):
            Int32sl._build(0, stream, context, path)
            return obj
        class_id = hash_type_name(obj["class"])
        Int32sl._build(class_id, stream, context, path)
        CLASSES[class_id][1]._build(obj["fields"], stream, context, path)
        return obj


String = PascalString(Int32sl, "latin-1")

TriggerPart = Struct("rect" / Array(4, Int32sl), "targets" / PrefixedArray(Int32sl, ObjectRef()))

Team = Struct("index" / Int32sl, "name" / Int32sl, "cars" / PrefixedArray(Int32sl, String))
ForcedCar = Struct("name" / String, "colour" / Int32sl)

# Fields came with content versions; the pause byte (20) comes first all the same.
StartTrigger = Struct(
    "pauseOnStart" / If(this._root.version >= 20, Int8ul),
    "allowStart" / If(this._root.version >= 13, Int8ul),
    "missionName" / If(this._root.version >= 13, Int32sl),
    "missionDescription" / If(this._root.version >= 13, Int32sl),
    "internalName" / If(this._root.version >= 13, String),
    "imageName" / If(this._root.version >= 13, String),
    "multiplayer" / If(this._root.version >= 18, Int8ul),
    "teams" / If(this._root.version >= 18, PrefixedArray(Int32sl, Team)),
    "respect" / If(this._root.version >= 25, Int32sl),
    "money" / If(this._root.version >= 25, Int32sl),
    "contacts" / If(this._root.version >= 25, Int32sl),
    "aiMode" / If(this._root.version >= 27, Int32sl),
    "playOnce" / If(this._root.version >= 31, Int8ul),
    "forcedCars" / If(this._root.version >= 33, Array(4, ForcedCar)),
    "trigger" / TriggerPart,
)

TimeTrigger = Struct("duration" / Float32l, "trigger" / TriggerPart)

RefList = PrefixedArray(Int32sl, ObjectRef())

Checkpoint = Struct(
    "position" / Array(3, Float32l),
    "rotation" / Array(4, Float32l),
    "model" / String,
    "sound" / String,
    "hud" / String,
    "alwaysVisible" / Int8ul,
    "hidden" / Int8ul,
    "silent" / Int8ul,
    "time" / If(this._root.version >= 23, Float32l),
    "alternates" / If(this._root.version >= 23, RefList),
    "trigger" / TriggerPart,
)

Finish = Struct(
    "laps" / Int32sl,
    "loseTargets" / RefList,
    "lapTargets" / RefList,
    "racers" / RefList,
    "bonusModel" / If(this._root.version >= 34, String),
    "bonusText" / If(this._root.version >= 34, Int32sl),
    "trigger" / TriggerPart,
)

CLASSES = {hash_type_name(name): (name, record) for name, record in (
    ("qzStartTrigger", StartTrigger),
    ("qzTimeTrigger", TimeTrigger),
    ("qzCheckpoint", Checkpoint),
    ("qzFinish", Finish),
)}

DEFAULTS = {
    "qzStartTrigger": {
        "pauseOnStart": 0, "allowStart": 0, "missionName": 0, "missionDescription": 0, "internalName": "",
        "imageName": "", "multiplayer": 0, "teams": [], "respect": 0, "money": 0, "contacts": 0, "aiMode": 2,
        "playOnce": 1, "forcedCars": [{"name": "", "colour": 0}] * 4,
    },
    "qzTimeTrigger": {"duration": 0.0},
    "qzCheckpoint": {
        "position": [0.0, 0.0, 0.0], "rotation": [0.0, 0.0, 0.0, 1.0], "model": "Checkpoint.QZM",
        "sound": "Checkpoint.WAV", "hud": "Checkpoint.QZT", "alwaysVisible": 0, "hidden": 0, "silent": 0,
        "time": 20.0, "alternates": [],
    },
    "qzFinish": {
        "laps": 1, "loseTargets": [], "lapTargets": [], "racers": [], "bonusModel": "Models\\Bonus.QZM",
        "bonusText": 0,
    },
}

Mission = Struct(
    Const(b"QZ2"),
    "unchecked" / Int32sl,
    "format" / Const(5, Int32sl),
    "version" / Int32sl,
    "roots" / PrefixedArray(Int32sl, ObjectRef()),
    Terminated,
)


def plain(value):
    """Containers as dicts and lists, without construct's own keys."""
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items() if not k.startswith("_")}
    if isinstance(value, (list, ListContainer)):
        return [plain(v) for v in value]
    return value


def ref_text(ref):
    if "ref" in ref:
        return "#%d" % ref["ref"]
    if ref.get("null"):
        return "null"
    return "#%d" % ref["index"]


def value_text(value):
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, (dict, list)):
        return json.dumps(value, sort_keys=True, separators=(",", ":"))
    return str(value)


def outline(refs, lines):
    """Objects in file order: each at its first reference, depth first."""
    for ref in refs:
        if "fields" not in ref:
            continue
        fields = ref["fields"]
        trigger = fields["trigger"]
        words = ["#%d" % ref["index"], ref["class"], "rect=" + ",".join(str(v) for v in trigger["rect"]),
                 "targets=" + ",".join(ref_text(t) for t in trigger["targets"])]
        words += ["%s=%s" % (k, value_text(v)) for k, v in sorted(fields.items()) if k != "trigger" and v is not None]
        lines.append(" ".join(words))
        outline(trigger["targets"], lines)


def with_defaults(ref):
    if "fields" not in ref:
        return ref
    fields = dict(DEFAULTS[ref["class"]])
    fields.update(ref["fields"])
    trigger = dict({"rect": [0, 0, 0, 0], "targets": []}, **fields.get("trigger", {}))
    trigger["targets"] = [with_defaults(t) for t in trigger["targets"]]
    fields["trigger"] = trigger
    return dict(ref, fields=fields)


def main():
    if len(sys.argv) == 3 and sys.argv[1] in ("parse", "outline"):
        with open(sys.argv[2], "rb") as f:
            data = f.read()
        try:
            parsed = Mission.parse(data, seen=set())
        except Exception as e:  # construct raises many kinds
            print("not a mission: %s" % e, file=sys.stderr)
            return 1
    if sys.argv[1:2] == ["parse"]:
        print(json.dumps({"version": parsed.version, "roots": plain(parsed.roots)}, sort_keys=True))
        return 0
    if sys.argv[1:2] == ["outline"]:
        roots = plain(parsed.roots)
        lines = ["version %d" % parsed.version, " ".join(["roots"] + [ref_text(r) for r in roots])]
        outline(roots, lines)
        print("\n".join(lines))
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "build":
        description = json.load(sys.stdin)
        roots = [with_defaults(r) for r in description["roots"]]
        data = Mission.build(Container(unchecked=0, version=description.get("version", 35), roots=roots),
                             seen=set())
        with open(sys.argv[2], "wb") as f:
            f.write(data)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
