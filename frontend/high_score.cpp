// qzNewHighScore: the two record tables of a track and the way on.
#include "frontend/high_score.h"

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "framework/core/engine.h"
#include "frontend/hub_fonts.h"
#include "frontend/mission_select.h"
#include "frontend/settings.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "world/session/frame_messages.h"

namespace {

// Adapts a panel method to the message table's handler signature. A null payload or one shorter
// than Payload returns 0 without calling the method; a longer one is accepted. The methods cast
// their void pointer unchecked and rely on this test.
template <class Payload, void (qzNewHighScore::*Operation)(void*)>
int32_t Checked(qzNewHighScore& panel, void* data, int32_t size, int32_t) {
  if (!data || size < static_cast<int32_t>(sizeof(Payload))) return 0;
  (panel.*Operation)(data);
  return 1;
}

void StyleTable(qzNewColumnList& table, float px, float py, float w, float h, int32_t lastHeader) {
  table.frame.SetVisible(0);
  table.borderShown = 0;
  table.SetPosition(px, py);
  table.SetSize(w, h);
  table.SetContentHeight(h);
  table.highlight.SetColour(1.0f, 1.0f, 1.0f, 0.4f);
  table.headerImage.SetVisible(0);
  table.frame.SetVisible(0);
  const float parts[4][8] = {{0, 0, 0, 0.7f, 0, 0, 0, 0.8f},
                             {1, 1, 1, 0.3f, 1, 1, 1, 0.5f},
                             {0, 0, 0, 0.8f, 0, 0, 0, 1},
                             {0, 0, 0, 0.8f, 0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    table.barParts[i].normal.SetColour(parts[i][0], parts[i][1], parts[i][2], parts[i][3]);
    table.barParts[i].hover.SetColour(parts[i][4], parts[i][5], parts[i][6], parts[i][7]);
  }
  table.image.SetColour(0.0f, 0.0f, 0.0f, 0.4f);
  table.SetRowHeight(14.0f);
  // Key 0 leaves the first header empty, since that column holds the row number. Only the last
  // header differs between the two tables, so the caller passes it in.
  const int32_t keys[4] = {0, 60200, 60201, lastHeader};
  const float widths[4] = {15.0f, 100.0f, 100.0f, 80.0f};
  for (int32_t i = 0; i < 4; ++i) {
    qzNewColumn* column = table.GetColumn(i);
    column->header.SetText(keys[i] ? EngineLanguageText(keys[i]) : qzWideString());
    column->header.SetFont(HubFont(12));
    column->image.SetVisible(0);
    column->width = widths[i];
  }
}

// Clears the table first, so filling it again does not repeat rows. Entries keep the order they
// arrive in and are not sorted here. With 8 entries and a limit of 6, the rows are numbered 1 to 6
// and carry keys 0 to 5.
void FillTable(qzNewColumnList& table, const std::vector<qzRecordEntry>& entries, size_t limit) {
  table.Clear();
  for (size_t i = 0; i < entries.size() && i < limit; ++i) {
    qzNewColumnRow row(4);
    qzWideString number;
    qzFormat(number, "%d", static_cast<int32_t>(i + 1));
    // The order must match the columns set up in StyleTable: number, player, car, time.
    const qzWideString texts[4] = {number, entries[i].player, entries[i].car, FormatMinutesSeconds(entries[i].time)};
    for (size_t c = 0; c < 4; ++c) {
      row.cells[c].text.SetText(texts[c]);
      row.cells[c].text.SetFont(HubFont(10));
    }
    row.key = static_cast<int32_t>(i);
    table.AddRow(row);
  }
}

}  // namespace

qzNewHighScore::qzNewHighScore() {
  // The payload type given to Checked must be the one the method casts to, because the size test
  // is made from it.
  QZ_REGISTER_HANDLER(s_messages, qzItemClickedMessage.id, (Checked<qzItemClicked, &qzNewHighScore::OnItemClicked>));
  QZ_REGISTER_HANDLER(s_messages, qzUserInputMessage.id, (Checked<qzUserInput, &qzNewHighScore::OnUserInput>));
  QZ_REGISTER_HANDLER(s_messages, qzUpdateMessage.id, (Checked<qzUpdate, &qzNewHighScore::OnUpdate>));
  QZ_REGISTER_HANDLER(s_messages, qzRenderMessage.id, (Checked<qzRender, &qzNewHighScore::OnRender>));
  if (qzVideo* video = g_engine ? g_engine->Video() : nullptr) {
    // The panel owns both textures and deletes them in its destructor. Without an engine or video
    // they stay null, and OnRender leaves them out.
    background = video->LoadTexture(u"HighScore.QZT");
    cursor = video->LoadTexture(u"Mouse.QZT");
  }
}

qzNewHighScore::~qzNewHighScore() {
  delete background;
  delete cursor;
}

// Can run again for another track: the styles are set anew, the child list and focus stack start
// empty, and the tables are refilled. The shown flag is set last, as input, update and render do
// nothing before it.
void qzNewHighScore::Open() {
  StyleTable(firstTable, 15.0f, 190.0f, 360.0f, 210.0f, 60202);
  StyleTable(secondTable, 410.0f, 335.0f, 380.0f, 150.0f, 60203);

  continueButton.text.SetText(EngineLanguageText(50000));
  continueButton.text.SetFont(HubFont(15));
  continueButton.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  continueButton.image.SetColour(0.0f, 0.0f, 0.0f, 0.0f);
  continueButton.SetSize(200.0f, 30.0f);
  // Keeps the button's left edge one text width short of 750: a text 120 wide puts it at 630. The
  // text and font must be set before this, since the measured width depends on them.
  continueButton.SetPosition(750.0f - continueButton.text.Measure(continueButton.text.GetText()), 70.0f);
  continueButton.text.SetPositionInRow(20.0f, 0.0f, 30.0f);
  continueButton.SetOwner(this);

  // Without this, each further Open would add the same three widgets again.
  children.clear();
  AddChild(&continueButton);
  AddChild(&secondTable);
  AddChild(&firstTable);
  panels = qzFocusStack();
  panels.Push(this);
  image.SetVisible(0);
  borderShown = 0;
  SetSize(800.0f, 600.0f);

  // The start value -1, or an index the records do not reach, shows empty tables.
  const std::vector<qzTrackRecords>& records = g_settings.trackRecords;
  if (trackRecord >= 0 && static_cast<size_t>(trackRecord) < records.size()) {
    const qzTrackRecords& track = records[static_cast<size_t>(trackRecord)];
    // The race table stops at six rows, while the lap table's limit is its own size, so it takes
    // every lap record.
    FillTable(firstTable, track.raceTimes, 6);
    FillTable(secondTable, track.lapTimes, track.lapTimes.size());
  } else {
    firstTable.Clear();
    secondTable.Clear();
  }
  shown = true;
}

// Only raises closed for the owner to read. The shown flag stays set, so the panel goes on drawing
// and taking input until something else ends it.
void qzNewHighScore::OnItemClicked(void* payload) {
  if (static_cast<qzItemClicked*>(payload)->id == continueButton.GetId()) closed = true;
}

void qzNewHighScore::OnUserInput(void*) {
  if (!shown) return;
  // Input and drawing pass a time of 0; only OnUpdate hands the widgets the elapsed time, so it is
  // not counted twice.
  qzWidgetContext context{&panels, 0.0f};
  qzNewPanel::HandleInput(context);
}

void qzNewHighScore::OnUpdate(void* payload) {
  if (!shown) return;
  qzWidgetContext context{&panels, static_cast<qzUpdate*>(payload)->time};
  qzNewPanel::Update(context);
}

void qzNewHighScore::OnRender(void* payload) {
  // Render messages for other passes are ignored, otherwise the panel would be drawn once for each
  // of them.
  if (!shown || static_cast<qzRender*>(payload)->pass != 31 || !g_engine) return;
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  if (!batcher) return;
  // Positions below are in 800 by 600 units whatever the real resolution. The early returns all
  // come before this line, so the reset at the end is reached whenever it has been set.
  batcher->SetVirtualResolution(800.0f, 600.0f);
  const qzColour white{1.0f, 1.0f, 1.0f, 1.0f};
  if (background)
    batcher->DrawSprite(background, background->GetFullRect(), qzVector2{0.0f, 0.0f}, white, batcher->AlphaShader());
  qzWidgetContext context{&panels, 0.0f};
  qzNewPanel::Draw(context);
  // Drawn after the background and the widgets so that the cursor lies on top of them.
  if (cursor && g_engine->Input()) {
    const qzIntPoint mouse = g_engine->Input()->MousePosition();
    batcher->DrawSprite(cursor, cursor->GetFullRect(),
                        qzVector2{static_cast<float>(mouse.x), static_cast<float>(mouse.y)}, white,
                        batcher->AlphaShader());
  }
  batcher->ResetVirtualResolution();
}
