// Writes ".qzScript" mission files from a text description, with its own
// table of every node class's fields (independent of the game's script
// code, so the files test it from outside). It writes any content version,
// and on request raw bytes, unknown class IDs and counts that lie.
//
// The description, one statement a line ("#" starts a comment):
//   version N            content version (default 35)
//   format N | magic XYZ the header's format number and magic bytes
//   roots REF...         the root references, in order
//   node NAME CLASS      a node; CLASS is a class name, "?Name" (the hash of
//                        a name the game does not know) or "#ID" (a number)
//     FIELD VALUE...     a field of the node (names in mission_writer.cpp);
//                        fields left out keep the class's defaults
//     short FIELD VALUE... the field's value in the mission's short copy
//                        (the same mission played in less time, for tests)
//     team I N STR...    a team record of the start trigger
//     forcedCar I STR C  forced car I (0-3) of the start trigger
//     record raw HEX...  the whole record as bytes, in place of the fields
//     tail raw HEX...    bytes after the record
//   truncate N           cut the file to N bytes
//   append raw HEX...    bytes after everything
// A REF is a node name, "null" (a fresh serial index with class 0) or "@I"
// (the serial index I alone). A value "raw HEX..." replaces a field's
// encoding; "!count N" before a list's items writes N as its count.
// Strings are quoted; "\xNN" gives any byte, "\"" and "\\" themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which mission a description gives: as it stands, or its short copy, whose
// fields given after "short" replace the others.
enum class qzMissionCopy { kFull, kShort };

// False, with the line and reason in error, on a description it cannot read.
bool WriteMission(const std::string& description, std::vector<uint8_t>& out, std::string& error,
                  qzMissionCopy copy = qzMissionCopy::kFull);
