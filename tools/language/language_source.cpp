/*
 * Turns rows of UTF-8 text into a map from key to text, and writes such a map as a binary table of
 * scrambled texts. Parsing takes a row through key, escapes, encoding and duplicate check in that
 * order and stops at the first fault, leaving the entries of earlier rows in the caller's map.
 * Writing walks the map, whose own ordering gives ascending keys, and scrambles each text just
 * before it goes out.
 */
#include "tools/language/language_source.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "engine/files/write_stream.h"

namespace {

bool Unescape(const std::string& raw, std::string& out) {
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out.push_back(raw[i]);
      continue;
    }
    // A backslash that ends the row has nothing to escape, so it is refused before the index can
    // run past the end.
    if (++i == raw.size()) return false;
    switch (raw[i]) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case '\\': out.push_back('\\'); break;
      default: return false;
    }
  }
  return true;
}

bool ParseKey(const std::string& text, int32_t& key) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // strtoll accepts leading blanks and a sign, so "+7" gives 7; *end catches trailing characters,
  // and the range test refuses 2147483648, which fits long long but not the key.
  if (errno != 0 || *end != '\0' || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max())
    return false;
  key = static_cast<int32_t>(value);
  return true;
}

}  // namespace

bool ParseLanguageSource(const std::string& utf8, const std::string& name, std::map<int32_t, qzWideString>& texts,
                         std::string& error) {
  size_t start = 0;
  for (int line = 1; start < utf8.size(); ++line) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string row = utf8.substr(start, end - start);
    // After a last row without a line break this is size + 1, which still ends the loop.
    start = end + 1;
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty() || row[0] == '#') continue;
    auto fail = [&](const std::string& reason) {
      error = name + ":" + std::to_string(line) + ": " + reason;
      return false;
    };
    const size_t tab = row.find('\t');
    int32_t key;
    if (tab == std::string::npos) return fail("expected a key, a tab and a text");
    if (!ParseKey(row.substr(0, tab), key)) return fail("the key is not a 32-bit number");
    std::string text;
    if (!Unescape(row.substr(tab + 1), text)) return fail("unknown escape (use \\n, \\t or \\\\)");
    const qzWideString wide = qzWideFromUtf8(text);
    // The conversion reports no failure here, so bytes that do not survive the way there and back
    // are refused.
    if (qzWideToUtf8(wide) != text) return fail("the text is not UTF-8");
    // emplace keeps the entry already present, so a key the map held before this call counts as a
    // duplicate too.
    if (!texts.emplace(key, wide).second) return fail("key " + std::to_string(key) + " appears twice");
  }
  return true;
}

qzWideString ScrambleWide(const qzWideString& text) {
  // Unscrambling gives plain[i] = f_i(stored[i]) - plain[i - 1], f_i the
  // complement on even i, with the chain seeded from the last stored unit;
  // so each stored unit follows from two plain ones, the first one last.
  qzWideString plain = text;
  plain.push_back(u'\0');
  const size_t n = plain.size();
  qzWideString stored(n, u'\0');
  auto unapply = [](size_t i, uint16_t v) { return static_cast<char16_t>(i % 2 == 0 ? ~v : v); };
  for (size_t i = 1; i < n; ++i) stored[i] = unapply(i, static_cast<uint16_t>(plain[i] + plain[i - 1]));
  // With a single unit (an empty text) any stored value unscrambles to zero.
  if (n > 1) {
    // For "A", plain is 0x41, 0: stored[1] is 0x41, k is 0x41, and stored[0] is the complement of
    // 0x82, 0xFF7D.
    const uint16_t k = static_cast<uint16_t>((n - 1) % 2 == 0 ? ~stored[n - 1] : stored[n - 1]);
    stored[0] = unapply(0, static_cast<uint16_t>(plain[0] + k));
  }
  return stored;
}

bool WriteLanguageFile(const qzWideString& path, const std::map<int32_t, qzWideString>& texts) {
  qzFileWriteStream out(path);
  if (!out.IsOpen()) return false;
  out.Write("QZ2", 3);
  out.WriteInt(1);  // two fields the reader skips
  out.WriteInt(0);
  out.WriteInt(1);  // 16-bit texts
  out.WriteInt(static_cast<int32_t>(texts.size()));
  for (const auto& entry : texts) {
    out.WriteInt(entry.first);
    out.WriteWideString(ScrambleWide(entry.second));
  }
  out.Flush();
  return true;
}
