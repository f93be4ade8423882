// The high-score panel over the track records of arbitrary settings files:
// whatever the reader accepts, with any record index, the panel opens with at
// most six race times and every time reads "m:ss" with seconds below 60.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/files/read_stream.h"
#include "framework/core/engine.h"
#include "frontend/high_score.h"
#include "frontend/settings.h"

namespace {

bool IsMinutesSeconds(const qzWideString& text) {
  const size_t colon = text.find(u':');
  if (colon == qzWideString::npos || colon == 0 || text.size() != colon + 3) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != colon && (text[i] < u'0' || text[i] > u'9')) return false;
  return text[colon + 1] <= u'5';
}

void CheckTable(qzNewColumnList& table, size_t most) {
  if (table.rows.size() > most) std::abort();
  for (qzNewColumnRow& row : table.rows)
    if (row.cells.size() != 4 || !IsMinutesSeconds(row.cells[3].text.GetText())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The panel reads its texts through the engine's language table.
  static qzEngine engine;
  g_engine = &engine;
  if (size < 4 || size > (1u << 20)) return 0;
  int32_t index = 0;
  for (int i = 0; i < 4; ++i) index |= static_cast<int32_t>(static_cast<uint32_t>(data[i]) << (8 * i));
  qzMemoryReadStream stream(u"Misc\\Config.OVS", data + 4, static_cast<int32_t>(size - 4));
  qzSettingsFileRecord record;
  std::string reason;
  if (!ReadSettingsFile(stream, record, reason)) return 0;
  g_settings.trackRecords = record.trackRecords;
  // Small indexes reach the records; the rest stay as the fuzzer chose.
  if (index >= 0 && index < 1024 && !record.trackRecords.empty())
    index %= static_cast<int32_t>(record.trackRecords.size()) + 1;
  qzNewHighScore panel;
  panel.trackRecord = index;
  panel.Open();
  CheckTable(panel.firstTable, 6);
  CheckTable(panel.secondTable, static_cast<size_t>(-1));
  g_settings.trackRecords.clear();
  return 0;
}
