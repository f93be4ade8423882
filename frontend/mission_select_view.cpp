// qzMissionSelect's frame: the locks, the slide between contacts, the texts
// about the selected mission, and the race times' formatter.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/format.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "frontend/hub_fonts.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "render/text/font.h"
#include "render/video/sprite_batcher.h"

namespace {

constexpr bool kRightEnd = true;  // the x given is where the text ends
const qzColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const qzColour kRed{1.0f, 0.0f, 0.0f, 1.0f};

// Draws nothing when the engine, its batcher or the font is absent. With rightEnd the measured
// width is taken off first: text 90 wide at px 240 starts at 150.
void Text(const qzWideString& text, int32_t size, float px, float py, bool rightEnd, const qzColour& colour,
          bool shadow) {
  qzSpriteBatcher* batcher = g_engine ? g_engine->SpriteBatcher() : nullptr;
  qzFont* font = HubFont(size);
  if (!batcher || !font) return;
  if (rightEnd) px -= font->Measure(text);
  batcher->DrawTextAligned(text, font, qzVector2{px, py}, 0, colour, batcher->AlphaShader(), shadow);
}

void WrappedText(const qzWideString& text, float px, float py, const qzColour& colour, bool shadow) {
  if (!HubFont(9)) return;
  std::vector<qzWideString> lines;
  WrapTextToWidth(lines, text, 230.0f, HubFont(9));
  for (size_t i = 0; i < lines.size(); ++i)
    Text(lines[i], 9, px, py + 12.0f * static_cast<float>(i), false, colour, shadow);
}

}  // namespace

// Fractions of a second are cut off, not rounded: 125.7 gives 2 minutes and 5 seconds, "2:05".
qzWideString FormatMinutesSeconds(float seconds) {
  // NaN compares false: it stays at 0 with the negative times.
  double s = seconds > 0.0f ? static_cast<double>(seconds) : 0.0;
  const double maxMinutes = static_cast<double>(std::numeric_limits<int32_t>::max());
  double minutes = std::trunc(s / 60.0);
  int32_t rest = 0;
  // The limit is tested while minutes is still a double, because casting a value beyond int32 is
  // undefined. Infinity ends here too.
  if (minutes >= maxMinutes) {
    minutes = maxMinutes;
    rest = 59;
  } else {
    // The clamp keeps a rounding error in the subtraction from showing -1 or 60 seconds.
    rest = std::clamp(static_cast<int32_t>(std::trunc(s - 60.0 * minutes)), 0, 59);
  }
  qzWideString out;
  qzFormat(out, rest < 10 ? "%d:0%d" : "%d:%d", static_cast<int32_t>(minutes), rest);
  return out;
}

// Works out button visibility, row colours and playable afresh from the owner's copy of the
// profile, so it can be called at any time after a change. Without an owner, money, respect and
// progress count as 0.
void qzMissionSelect::RefreshLocks() {
  const int32_t lastOpen = LastOpenContact();
  previousContactButton.SetVisible(currentContact != 0 ? 1 : 0);
  nextContactButton.SetVisible(currentContact < lastOpen ? 1 : 0);
  const int32_t ownMoney = owner ? owner->money : 0;
  const int32_t ownRespect = owner ? owner->respect : 0;
  const int32_t ownProgress = owner ? owner->progress : 0;
  // Nothing selected, or a row without a mission, is not playable.
  playable = false;
  for (size_t c = 0; c < contacts.size(); ++c) {
    qzContactRecord& contact = contacts[c];
    for (size_t k = 0; k < contact.missions.size(); ++k) {
      const qzMissionRecord& mission = contact.missions[k];
      // Progress opens rows in order: at progress 2, rows 0, 1 and 2 pass this test and row 3 is
      // locked, whatever money and respect there are.
      const bool locked = ownMoney < mission.moneyNeeded || ownRespect < mission.respectNeeded ||
                          static_cast<int64_t>(ownProgress) < static_cast<int64_t>(k);
      // Completed rows are dimmed like locked ones, but playable below depends on the lock alone.
      if (qzNewListItem* item = contact.list->GetItem(static_cast<int32_t>(k)))
        item->normalColour = !locked && !mission.completed ? kWhite : item->dimColour;
      if (static_cast<int32_t>(c) == currentContact && static_cast<int32_t>(k) == contact.list->GetSelection())
        playable = !locked;
    }
  }
}

// Moves the panel by a share of the remaining distance each frame, in from the left while idle and
// out to the left while a slide is under way. The contact is exchanged while the panel is away.
void qzMissionSelect::Update(float dt) {
  if (slideState == 0) {
    // The target lies beyond the resting place of 0, so x gets there and is cut off instead of
    // creeping towards it without end.
    x = LerpClamped(x, 10.0f, 10.0f * dt);
    if (x > 0.0f) x = 0.0f;
  } else {
    // The clamp keeps a long frame from overshooting. With dt 0.1 the share is 0.7, so x goes from
    // 0 to -420 and then to -546.
    x = std::max(-600.0f, x + (-600.0f - x) * Clamp(7.0f * dt, 0.0f, 1.0f));
  }
  // All panels move together, so the next contact is already in place when it becomes the current
  // one.
  for (qzContactRecord& contact : contacts) contact.panel->SetPosition(x, y);
  previousContactButton.SetPosition(x, y + 465.0f);
  // The text's width is taken off, so a longer translation starts further left.
  nextContactButton.SetPosition(x + 230.0f - nextContactButton.text.Measure(nextContactButton.text.GetText()),
                                y + 465.0f);
  // The exchange happens at -500 because x only approaches -600. Going idle here makes the next
  // Update bring the new contact in from where x stands.
  if (slideState != 0 && x < -500.0f) {
    currentContact += slideState == 1 ? 1 : -1;
    currentContact = std::max(0, std::min(currentContact, LastOpenContact()));
    slideState = 0;
  }
  // Runs after the exchange, so the buttons and playable belong to the contact now shown.
  RefreshLocks();
}

void qzMissionSelect::Draw(qzWidgetContext& context) {
  if (currentContact < 0 || currentContact >= static_cast<int32_t>(contacts.size())) return;
  contacts[static_cast<size_t>(currentContact)].panel->Draw(context);

  qzWideString affordable;
  // The language text is itself the format string, so each translation must keep a place for the
  // number.
  qzWideFormat(affordable, EngineLanguageText(50011).c_str(), CountAffordableMissions(currentContact));
  Text(affordable, 15, x + 240.0f, y + 45.0f, kRightEnd, kWhite, true);
  qzWideString title;
  // The contacts' names are consecutive language keys: contact 2 takes 50102.
  qzFormat(title, "%s %s", EngineLanguageText(50010), EngineLanguageText(50100 + currentContact));
  Text(title, 15, x + 240.0f, y + 20.0f, kRightEnd, kWhite, true);
  Text(EngineLanguageText(50012), 12, x + 10.0f, y + 240.0f, false, kWhite, true);

  if (const qzMissionRecord* mission = SelectedMission()) DrawMissionTexts(*mission);

  qzNewWidget* buttons[2] = {&nextContactButton, &previousContactButton};
  for (qzNewWidget* button : buttons)
    if (button->IsVisible()) button->Draw(context);
}

void qzMissionSelect::DrawMissionTexts(const qzMissionRecord& mission) {
  // A completed mission shows one red notice in place of its description and requirements.
  if (mission.completed) {
    WrappedText(EngineLanguageText(50044), x + 10.0f, y + 260.0f, kRed, true);
    return;
  }
  WrappedText(mission.description, x + 10.0f, y + 260.0f, kWhite, true);
  Text(EngineLanguageText(50040), 12, x + 10.0f, y + 375.0f, false, kWhite, true);
  const int32_t ownMoney = owner ? owner->money : 0;
  const int32_t ownRespect = owner ? owner->respect : 0;
  if (mission.moneyNeeded == 0) {
    Text(EngineLanguageText(50041), 9, x + 10.0f, y + 395.0f, false, kWhite, false);
  } else {
    qzWideString money;
    qzWideFormat(money, EngineLanguageText(50042).c_str(), mission.moneyNeeded);
    Text(money, 9, x + 10.0f, y + 395.0f, false, ownMoney < mission.moneyNeeded ? kRed : kWhite, false);
  }
  if (ownRespect < mission.respectNeeded) {
    // Subtracted in 64 bits, since a large need and a negative respect could overflow int32.
    const int64_t shortBy = static_cast<int64_t>(mission.respectNeeded) - ownRespect;
    WrappedText(EngineLanguageText(RespectShortKey(shortBy)), x + 10.0f, y + 425.0f, kRed, false);
  } else {
    WrappedText(EngineLanguageText(50200), x + 10.0f, y + 425.0f, kWhite, false);
  }
}

// The upper bounds are inclusive. A mission that needs 400 respect with 220 at hand is short by
// 180 and gets 50203; short by exactly 100 gets 50202.
int32_t RespectShortKey(int64_t shortBy) {
  if (shortBy <= 50) return 50201;
  if (shortBy <= 100) return 50202;
  if (shortBy <= 250) return 50203;
  return 50204;
}
