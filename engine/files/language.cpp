#include "engine/files/language.h"

#include <bitset>
#include <memory>
#include <vector>

#include "engine/core/format.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"

namespace {

constexpr int32_t kNarrowTexts = 0;
constexpr int32_t kWideTexts = 1;

// The stored text of n units: each even-indexed unit is complemented and
// each unit is the running sum with the plain unit before it; the chain
// starts from the last stored unit. UnitType fixes the wrapping width.
template <class UnitType>
qzWideString Unscramble(const qzWideString& text) {
  const size_t n = text.size();
  if (n == 0) return text;
  UnitType k = static_cast<UnitType>(text[n - 1]);
  if ((n - 1) % 2 == 0) k = static_cast<UnitType>(~k);
  qzWideString plain(n, u'\0');
  for (size_t i = 0; i < n; ++i) {
    UnitType v = static_cast<UnitType>(text[i]);
    if (i % 2 == 0) v = static_cast<UnitType>(~v);
    v = static_cast<UnitType>(v - k);
    plain[i] = v;  // an 8-bit unit widens to the character of the same value
    k = v;
  }
  const size_t end = plain.find(u'\0');
  if (end != qzWideString::npos) plain.resize(end);
  return plain;
}

}  // namespace

qzLanguage::qzLanguage(qzIdNameMap* table) : table_(table), name_(u"None") {}

qzWideString qzLanguage::UnscrambleNarrow(const qzWideString& text) { return Unscramble<uint8_t>(text); }

qzWideString qzLanguage::UnscrambleWide(const qzWideString& text) { return Unscramble<uint16_t>(text); }

qzLanguage qzLanguage::Load(const qzWideString& path, qzIdNameMap* table) {
  qzLanguage language(table);
  language.name_.clear();
  if (!table) return language;
  table->Clear();

  std::unique_ptr<qzReadStream> stream(qzFileSystem::Open(path));
  const uint8_t q = stream->ReadByte(), z = stream->ReadByte(), two = stream->ReadByte();
  if (q != 'Q' || z != 'Z' || two != '2') {
    ConsolePrintf(g_logHub, "%s is NOT a QZL File", path);
    return language;
  }
  stream->ReadInt();
  stream->ReadInt();
  const int32_t encoding = stream->ReadInt();
  const int32_t count = stream->ReadInt();
  if (stream->Overrun()) {
    // Cut inside its header: damaged, not merely empty.
    LogWarning(g_logHub, "%s is a damaged QZL File: %d of %d entries read", path, 0, count);
    return language;
  }
  if ((encoding != kNarrowTexts && encoding != kWideTexts) || count <= 0) return language;

  std::vector<char16_t> characters;
  std::bitset<65536> seen;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t key = stream->ReadInt();
    const qzWideString stored = encoding == kNarrowTexts ? stream->ReadString() : stream->ReadWideString();
    // Every entry takes at least eight bytes and string counts are checked
    // against what is left, so a lying count ends here quickly.
    if (stream->Overrun()) {
      LogWarning(g_logHub, "%s is a damaged QZL File: %d of %d entries read", path, i, count);
      break;
    }
    const qzWideString text = encoding == kNarrowTexts ? UnscrambleNarrow(stored) : UnscrambleWide(stored);
    for (char16_t c : text) {
      if (c > 255 && !seen[c]) {
        seen[c] = true;
        characters.push_back(c);
      }
    }
    table->Add(key, text);  // the first entry of a key wins
  }
  language.characters_.Assign(static_cast<int32_t>(characters.size()), u'\0');
  for (int32_t i = 0; i < language.characters_.count; ++i) language.characters_[i] = characters[static_cast<size_t>(i)];
  return language;
}

const char16_t* qzLanguage::GetString(int32_t key) {
  if (!table_) return u"";
  if (const qzWideString* text = table_->Find(key)) return text->c_str();
  LogNotice(g_logHub, "qzEngine: Requested key %d is not in language", key);
  qzWideString placeholder;
  qzFormat(placeholder, "Undefined key ^1%d^7", key);
  table_->Add(key, placeholder);
  return table_->Find(key)->c_str();
}
