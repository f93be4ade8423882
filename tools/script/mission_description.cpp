/*
 * Turns the text of a mission description into nodes with token lists, one line at a time. Each
 * line is split into tokens, and its first token decides where the rest goes: into the
 * description's header values, into a new node, or into the node opened last. Field values stay
 * unparsed tokens, because their types are known only to the writer. The first error stops the
 * parse and is reported with its line number.
 */
#include "tools/script/mission_description.h"

#include <cstdlib>
#include <sstream>

#include "engine/core/hash.h"

namespace {

bool Tokenize(const std::string& line, qzMissionTokens& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // A lone # starts a comment, but "#12" is an ordinary token, as ParseClass needs it for
    // classes given by number. This is checked only at the start of a token, so a # inside a word
    // or string is kept.
    if (c == '#' && (i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '\t')) break;
    qzMissionToken token;
    if (c != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.text += line[i++];
      out.push_back(token);
      continue;
    }
    token.quoted = true;
    // The loop stops on the closing quote without passing it; the increment after the loop does
    // that.
    for (++i;; ++i) {
      if (i >= line.size()) {
        error = "unterminated string";
        return false;
      }
      if (line[i] == '"') break;
      if (line[i] != '\\') {
        token.text += line[i];
        continue;
      }
      if (++i >= line.size()) {
        error = "escape at the end of the line";
        return false;
      }
      if (line[i] == 'x' && i + 2 < line.size()) {
        token.text += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        token.text += line[i];
      }
    }
    ++i;
    out.push_back(token);
  }
  return true;
}

// Accepts three forms. "#12" sets the number directly, "?Name" hashes the name but then forgets
// it, and a plain name is hashed and kept. Only a kept name makes the writer look up a field
// table.
bool ParseClass(const std::string& text, qzMissionNode& node) {
  if (text.empty()) return false;
  int64_t value = 0;
  if (text[0] == '#') {
    if (!ParseInteger(text.substr(1), value)) return false;
    node.classId = static_cast<int32_t>(value);
    return true;
  }
  node.className = text[0] == '?' ? text.substr(1) : text;
  node.classId = HashTypeName(node.className.c_str());
  if (text[0] == '?') node.className.clear();  // a class without a field table
  return true;
}

}  // namespace

bool ParseInteger(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 also takes hexadecimal and octal, so 0x10 is 16 and 010 is 8. The whole text must be
  // used up, and out is overwritten even when the result is false.
  out = std::strtoll(text.c_str(), &end, 0);
  return *end == '\0';
}

// Appends to out, so several "append" lines add up, while "record" and "tail" start from an empty
// vector and replace earlier ones. No tokens at all is valid and adds nothing.
bool ParseRawBytes(const qzMissionTokens& tokens, size_t first, std::vector<uint8_t>& out) {
  for (size_t i = first; i < tokens.size(); ++i) {
    char* end = nullptr;
    const long value = std::strtol(tokens[i].text.c_str(), &end, 16);
    if (*end != '\0' || value < 0 || value > 255) return false;
    out.push_back(static_cast<uint8_t>(value));
  }
  return true;
}

bool ParseMissionDescription(const std::string& text, qzMissionDescription& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  // The node that field lines apply to; null until the first "node" line, though header keys are
  // accepted before and after it.
  qzMissionNode* node = nullptr;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    qzMissionTokens tokens;
    std::string why;
    if (!Tokenize(line, tokens, why)) return fail(why);
    if (tokens.empty()) continue;
    const std::string& key = tokens[0].text;
    int64_t value = 0;
    if (key == "version" || key == "format" || key == "truncate") {
      if (tokens.size() != 2 || !ParseInteger(tokens[1].text, value)) return fail(key + " takes one number");
      if (key == "version") out.version = static_cast<int32_t>(value);
      else if (key == "format") out.format = static_cast<int32_t>(value);
      else out.truncate = static_cast<size_t>(value);
    } else if (key == "magic") {
      if (tokens.size() != 2) return fail("magic takes one word");
      out.magic = tokens[1].text;
    } else if (key == "roots") {
      out.roots.assign(tokens.begin() + 1, tokens.end());
    } else if (key == "append") {
      if (tokens.size() < 2 || tokens[1].text != "raw" || !ParseRawBytes(tokens, 2, out.append))
        return fail("append takes raw bytes");
    } else if (key == "node") {
      qzMissionNode fresh;
      fresh.line = number;
      if (tokens.size() != 3 || !ParseClass(tokens[2].text, fresh)) return fail("node takes a name and a class");
      fresh.name = tokens[1].text;
      if (out.nodeIndex.count(fresh.name)) return fail("node " + fresh.name + " twice");
      // The size before the push is the position the new node will have.
      out.nodeIndex[fresh.name] = out.nodes.size();
      out.nodes.push_back(std::move(fresh));
      node = &out.nodes.back();
    } else if (!node) {
      return fail("field before the first node");
    } else if (key == "record" || key == "tail") {
      std::vector<uint8_t> bytes;
      if (tokens.size() < 2 || tokens[1].text != "raw" || !ParseRawBytes(tokens, 2, bytes))
        return fail(key + " takes raw bytes");
      // Even "record raw" without bytes sets the record, which makes the writer use it in place of
      // the fields.
      if (key == "record") node->record = bytes;
      else node->tail = bytes;
    } else if (key == "team") {
      node->teams.emplace_back(tokens.begin() + 1, tokens.end());
    } else if (key == "teams") {
      node->teamCount = qzMissionTokens(tokens.begin() + 1, tokens.end());
    } else if (key == "forcedCar") {
      // The exact count guarantees the writer a name and a colour in each stored entry.
      if (tokens.size() != 4 || !ParseInteger(tokens[1].text, value) || value < 0 || value > 3)
        return fail("forcedCar takes an index 0-3, a name and a colour");
      node->forcedCars[static_cast<int>(value)] = qzMissionTokens(tokens.begin() + 2, tokens.end());
    } else if (key == "short") {
      if (tokens.size() < 2) return fail("short takes a field and its value");
      node->shortFields[tokens[1].text] = qzMissionTokens(tokens.begin() + 2, tokens.end());
    } else {
      // Any other word passes as a field name here; the writer checks it against the class. A
      // repeated field keeps its last value.
      node->fields[key] = qzMissionTokens(tokens.begin() + 1, tokens.end());
    }
  }
  return true;
}
