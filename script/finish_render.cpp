// What the race controller draws in the last pass: the centre message, the
// race HUD with the standings and their gaps, and the results screen with
// the winner's turning bonus model.
#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "framework/core/engine.h"
#include "frontend/high_score.h"
#include "render/models/mesh.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "script/node_checks.h"
#include "script/race_nodes.h"
#include "script/script_nesting.h"
#include "vehicles/car/car.h"
#include "world/session/frame_messages.h"
#include "world/session/game.h"
#include "world/session/game_session.h"
#include "world/session/world_scene.h"

namespace {

// The session's HUD fonts by point size.
constexpr int32_t kFont9 = 6, kFont10 = 5, kFont19 = 8, kFont22 = 4, kFont27 = 7, kFont45 = 9;
constexpr uint32_t kTopLeft = 9;  // no centre, right or bottom flag
constexpr uint32_t kFromBottomRight = qzAnchorRight | qzAnchorBottom;
constexpr uint32_t kFromBottomCentre = qzAnchorCentreX | qzAnchorBottom;
constexpr qzColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// In the standings, a racer placed behind the local one is drawn in this green, one ahead in the
// red below, and the local row stays white.
constexpr qzColour kBehind{0.0f, 1.0f, 0.0f, 1.0f};
constexpr qzColour kAhead{1.0f, 0.0f, 0.0f, 1.0f};

// Texts keyed in the language tables.
constexpr int32_t kLapsLabel = 60005, kPlaceFirst = 60010, kPlaceLast = 60013, kOutOfTime = 60014, kWrecked = 60015;
constexpr int32_t kDecided = 60020, kWaiting = 60021, kTopSpeed = 60022, kBestLap = 60023, kTotal = 60024;
// kOrdinal is a base key: DrawHud adds the zero-based position, so position 2 reads text 60044.
// The keys after it must follow the order of the places.
constexpr int32_t kRowOutOfTime = 60030, kRowWrecked = 60031, kRowEstimate = 60032, kOrdinal = 60042;

// Keeps only a reference to the batcher, so a Drawing must not outlive it. A font that cannot be
// found makes both methods draw nothing.
struct Drawing {
  qzSpriteBatcher& batcher;
  void Text(const qzWideString& text, int32_t font, float x, float y, uint32_t anchor, const qzColour& colour = kWhite,
            bool shadow = true) {
    if (qzFont* f = qzGameFont(font))
      batcher.DrawTextAligned(text, f, qzVector2{x, y}, anchor, colour, batcher.AlphaShader(), shadow);
  }
  // Centred on x: the text's own width halved to the left.
  void Centred(const qzWideString& text, int32_t font, float x, float y, uint32_t anchor,
               const qzColour& colour = kWhite) {
    if (qzFont* f = qzGameFont(font)) Text(text, font, x - f->Measure(text) * 0.5f, y, anchor, colour);
  }
};

// A missing font counts as height 0, so layout sums that use it still give a usable position.
float Height(int32_t font) {
  qzFont* f = qzGameFont(font);
  return f ? f->Height() : 0.0f;
}

// In the history, the time the racer was where the other is now: the sample
// at the other's checkpoint count with the nearest distance. The gap is the
// history's last time less that one; false when no sample matches.
bool GapFrom(const std::vector<qzRaceSample>& history, const qzRacerRecord& other, float& gap) {
  const qzRaceSample* nearest = nullptr;
  // The strict comparison keeps the earlier sample when two are equally near. With samples at
  // distance 40 (clock 10) and 60 (clock 12), another racer at 45 picks the first; if the last
  // clock is 15, the gap is 5.
  for (const qzRaceSample& sample : history)
    if (sample.checkpoints == other.checkpoints &&
        (!nearest || std::fabs(sample.distance - other.distance) < std::fabs(nearest->distance - other.distance)))
      nearest = &sample;
  if (!nearest) return false;
  // A match implies a non-empty history, so back() is valid here. When there is no match, gap
  // keeps the caller's value.
  gap = history.back().clock - nearest->clock;
  return true;
}

qzWideString PlayerName(qzScene* scene, int32_t car) {
  // Without a scene, or when the id does not lead to a qzCar, the name is empty and the row shows
  // only its number.
  const auto* answered = scene ? dynamic_cast<qzCar*>(scene->FindEntity(car)) : nullptr;
  return answered ? answered->playerName : qzWideString();
}

qzWideString Row(const qzRacerRecord& record, qzScene* scene) {
  qzWideString text;
  // Positions count from zero, so the leader's row starts with "1.".
  qzWideFormat(text, u"%d. %s", record.position + 1, PlayerName(scene, record.car));
  return text;
}

}  // namespace

void qzFinish::OnRender(qzRender* render) {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  if (render->pass != kHudPass || !batcher || !qzEngineVideo()) return;
  // While the high score panel is shown it replaces everything here, the centre message included.
  if (qzNewHighScore* panel = Panel(); panel && panel->shown) return;
  qzGame* game = g_gameSession ? g_gameSession->currentGame : nullptr;
  // This gates the message and the race HUD only; the results screen is drawn even when the game's
  // display is off.
  const bool hud = game && game->display;
  // All coordinates below are in 800 by 600 units. The early returns come before this call, so
  // each path that sets the virtual resolution also reaches the reset at the end.
  batcher->SetVirtualResolution(800.0f, 600.0f);
  if (hud && messageTimer > 0.0f) {
    Drawing{*batcher}.Centred(messageText, kFont45, 0.0f, -Height(kFont45) - 120.0f, kFromCentre,
                              qzColour{1.0f, 1.0f, 1.0f, RaceMessageAlpha(messageTimer)});
  }
  if (hud && running && !localRaceOver) DrawHud();
  if (localRaceOver) DrawResults();
  batcher->ResetVirtualResolution();
}

// Relies on OnRender having checked the engine and its batcher, and on the virtual resolution
// being set.
void qzFinish::DrawHud() {
  qzSpriteBatcher& batcher = *g_engine->SpriteBatcher();
  Drawing draw{batcher};
  qzScene* scene = GetScene();
  if (hudRace_)
    batcher.DrawSprite(hudRace_, hudRace_->GetFullRect(), qzVector2{0.0f, 0.0f}, kWhite, batcher.AlphaShader());
  draw.Centred(EngineLanguageText(kLapsLabel), kFont9, 50.0f, 20.0f, kTopLeft);
  const qzRacerRecord* local = LocalRecord();
  qzWideString text;
  // Completed laps plus one gives the lap being driven: 0 completed of 3 shows "1/3". Without a
  // local record it shows 0.
  qzWideFormat(text, u"%d/%d", local ? local->laps + 1 : 0, Laps());
  draw.Centred(text, kFont19, 50.0f, 30.0f, kTopLeft);

  qzCheckpointQuery query;
  // The query is passed by address with its size, and its timer is read right after, so the answer
  // has to be written during this call.
  qzScriptSend(scene, LocalCarId(), qzGetCheckpointMessage.id, &query, static_cast<int32_t>(sizeof query));
  draw.Centred(FormatRaceClock(query.timer), kFont27, 156.0f, 45.0f - Height(kFont27), kTopLeft);
  // Lap count and clock appear without a local record, but the place and the standings are all
  // relative to it.
  if (!local) return;

  qzWideFormat(text, u"%d", local->position + 1);
  draw.Text(text, kFont22, -189.0f, -55.0f, kFromBottomRight, kWhite, false);
  const float numberWidth = qzGameFont(kFont22) ? qzGameFont(kFont22)->Measure(text) : 0.0f;
  // Each height is cut to a whole number before the subtraction: 26.7 and 13.4 give 26 - 13 / 2 =
  // 20. The ordinal's y is then -55 + 20 = -35.
  const float raise =
      static_cast<float>(static_cast<int32_t>(Height(kFont22)) - static_cast<int32_t>(Height(kFont10)) / 2);
  draw.Text(EngineLanguageText(kOrdinal + local->position), kFont10, -189.0f + 1.25f * numberWidth, -55.0f + raise,
            kFromBottomRight, kWhite, false);

  // The index is tested before it is lowered, so the unsigned counter stops after element 0 and an
  // empty list is skipped. Row height comes from the position, not from this order.
  for (size_t i = racers.size(); i-- > 0;) {
    const qzRacerRecord& record = racers[i];
    const float y = 10.0f * static_cast<float>(record.position) + 85.0f;
    qzColour colour = kWhite;
    qzWideString gapText;
    float gap = 0.0f;
    // Compares addresses, so LocalRecord must return a pointer into racers; a copy would make the
    // local row count as a rival.
    if (&record != local) {
      const bool behind = record.position > local->position;
      // The history searched belongs to whichever racer is in front, since that one has already
      // passed the other's spot. If the local racer was there at 50.0 and its last sample is at
      // 53.5, the racer behind gets a gap of 3.5 with a plus sign.
      const bool found = behind ? !local->history.empty() && GapFrom(local->history, record, gap)
                                : !record.history.empty() && GapFrom(record.history, *local, gap);
      colour = behind ? kBehind : kAhead;
      if (found) gapText = (behind ? u"+" : u"-") + FormatRaceTime(gap);
    }
    draw.Text(Row(record, scene), kFont9, 23.0f, y, kTopLeft, colour);
    // A row whose gap could not be found keeps its colour but shows no time.
    if (!gapText.empty()) draw.Text(gapText, kFont9, 145.0f, y, kTopLeft, colour);
  }
}

void qzFinish::DrawResults() {
  qzSpriteBatcher& batcher = *g_engine->SpriteBatcher();
  qzVideo* video = qzEngineVideo();
  Drawing draw{batcher};
  qzScene* scene = GetScene();
  if (finishTop_)
    batcher.DrawSprite(finishTop_, finishTop_->GetFullRect(), qzVector2{0.0f, 0.0f}, kWhite, batcher.AlphaShader());
  if (finishBottom_)
    batcher.DrawSpriteAligned(finishBottom_, finishBottom_->GetFullRect(), qzAlignBottom, qzVector2{0.0f, 0.0f},
                              qzAnchorBottom, kWhite, batcher.AlphaShader());
  const qzRacerRecord* local = LocalRecord();
  if (local) {
    // Starts from the place text, position 1 giving 60011. The checks below override it, with out
    // of time winning over wrecked and both over last place.
    int32_t line = kPlaceFirst + local->position;
    if (local->outOfTime) line = kOutOfTime;
    else if (local->wrecked) line = kWrecked;
    // A racer alone has no place to rank: finished, it is first, not last.
    else if (racers.size() > 1 && local->position == static_cast<int32_t>(racers.size()) - 1) line = kPlaceLast;
    draw.Centred(EngineLanguageText(line), kFont45, 0.0f, -200.0f, kFromCentre);
  }
  draw.Centred(EngineLanguageText(result != 0 ? kDecided : kWaiting), kFont9, 0.0f, 1.6f * Height(kFont45) - 200.0f,
               kFromCentre);

  if (result == 1 && local && local->position == 0) {
    // Only depth and stencil are cleared: the colour stays, so the model appears over the picture
    // already drawn, without old depth values hiding it.
    video->Clear(qzClearDepth | qzClearStencil, qzColour{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
    bonusCamera_.Update();
    if (g_gameSession) g_gameSession->World().SetViewAndProjection(bonusCamera_.View(), bonusCamera_.Projection());
    // Adding the frame time keeps the turning speed independent of the frame rate. The angle
    // advances only on frames that reach this branch.
    bonusAngle += g_engine->FrameTime();
    if (bonus_) {
      qzMatrix world;
      world.FromAxisAngleTranslation(qzVector3(0.0f, 1.0f, 0.0f), bonusAngle, qzVector3(0.0f, 0.0f, -50.0f));
      for (int32_t pass = 1; pass <= 15; ++pass) bonus_->Render(world, pass, 0);
    }
    draw.Centred(EngineLanguageText(bonusTextKey), kFont19, 0.0f, 165.0f, kFromCentre);
  }

  if (local) {
    const qzCar* car = dynamic_cast<qzCar*>(scene ? scene->FindEntity(local->car) : nullptr);
    qzWideString text;
    // The language text is itself the format string, so each translation needs a placeholder for
    // this number. A peakSpeed of 1000 is shown as 180, and a car no longer in the scene as 0.
    qzWideFormat(text, EngineLanguageText(kTopSpeed).c_str(), (car ? car->peakSpeed : 0.0f) * 0.18f);
    // Centres the line on x = 5 by hand: a text 100 wide starts at -45.
    const auto left = [&](const qzWideString& t, float y) {
      if (qzFont* f = qzGameFont(kFont19)) draw.Text(t, kFont19, 5.0f - f->Measure(t) * 0.5f, y, kFromBottomCentre);
    };
    left(text, -89.0f);
    // With no completed lap there is no best or total to show, so both lines are left out.
    if (!local->lapTimes.empty()) {
      left(EngineLanguageText(kBestLap) + u" " + FormatRaceTime(local->BestLap()), -67.0f);
      left(EngineLanguageText(kTotal) + u" " + FormatRaceTime(local->Total()), -45.0f);
    }
  }

  draw.Text(EngineLanguageText(kTotal), kFont9, 155.0f, 5.0f, kTopLeft);
  draw.Text(EngineLanguageText(kBestLap), kFont9, 280.0f, 5.0f, kTopLeft);
  for (const qzRacerRecord& record : racers) {
    // Rows start below the headings at y 5: position 0 is at 15, position 3 at 45.
    const float y = 10.0f * static_cast<float>(record.position) + 15.0f;
    draw.Text(Row(record, scene), kFont9, 23.0f, y, kTopLeft);
    qzWideString total;
    float gap = 0.0f;
    // A final state comes before an estimate. A racer still driving behind the local one gets the
    // race clock plus its gap, so 92.0 and 3.5 give 95.5. One still driving ahead, or without a
    // matching sample, leaves the column blank.
    if (record.finished) total = FormatRaceTime(record.Total());
    else if (record.outOfTime) total = EngineLanguageText(kRowOutOfTime);
    else if (record.wrecked) total = EngineLanguageText(kRowWrecked);
    else if (local && &record != local && record.position > local->position && !local->history.empty() &&
             GapFrom(local->history, record, gap))
      qzWideFormat(total, EngineLanguageText(kRowEstimate).c_str(), FormatRaceTime(clock + gap));
    if (!total.empty()) draw.Text(total, kFont9, 155.0f, y, kTopLeft);
    if (!record.lapTimes.empty()) draw.Text(FormatRaceTime(record.BestLap()), kFont9, 280.0f, y, kTopLeft);
  }
}
