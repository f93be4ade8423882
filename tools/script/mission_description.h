// The parsed form of a mission description (see mission_writer.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct qzMissionToken {
  std::string text;  // a quoted string holds its bytes, escapes resolved
  bool quoted = false;
};
using qzMissionTokens = std::vector<qzMissionToken>;

struct qzMissionNode {
  std::string name;
  std::string className;  // empty for a class given by number
  int32_t classId = 0;
  int line = 0;
  std::map<std::string, qzMissionTokens> fields;
  // "short FIELD VALUE...": the field's value in the short copy alone.
  std::map<std::string, qzMissionTokens> shortFields;
  std::optional<qzMissionTokens> teamCount;  // "teams !count N"
  std::vector<qzMissionTokens> teams;
  std::map<int, qzMissionTokens> forcedCars;
  std::optional<std::vector<uint8_t>> record;
  std::vector<uint8_t> tail;
};

struct qzMissionDescription {
  int32_t version = 35;
  int32_t format = 5;
  std::string magic = "QZ2";
  qzMissionTokens roots;
  std::deque<qzMissionNode> nodes;  // a deque: references to nodes stay valid as it grows
  std::map<std::string, size_t> nodeIndex;
  std::optional<size_t> truncate;
  std::vector<uint8_t> append;
};

bool ParseMissionDescription(const std::string& text, qzMissionDescription& out, std::string& error);
// "raw" followed by hexadecimal bytes.
bool ParseRawBytes(const qzMissionTokens& tokens, size_t first, std::vector<uint8_t>& out);
bool ParseInteger(const std::string& text, int64_t& out);
