// qzSelectScreen, the state object "Hub" of the career hub: it owns the
// select menu, hands it input, update and drawing, and carries the profile
// console commands "QUID", "RESPECK", "CAR" and "SHOWRACES".
#pragma once

#include <memory>
#include <vector>

#include "engine/core/mlp.h"
#include "frontend/widgets/widget_parts.h"

class qzNewSelectMenu;

class qzSelectScreen : public MLP {
 public:
  explicit qzSelectScreen(bool multiplayer);
  ~qzSelectScreen() override;

  void HandleInput() override;
  void Update() override;
  void Render() override;
  void Enter() override;
  void Leave() override {}
  void Removed() override;

  qzNewSelectMenu* Menu() const { return menu_.get(); }

  bool multiplayer = false;
  qzFocusStack panels;

 private:
  qzWidgetContext Context(float dt) { return qzWidgetContext{&panels, dt}; }
  std::unique_ptr<qzNewSelectMenu> menu_;
};

// The four commands, made once for the program; the hub adds them to its map.
qzConsoleCommand* const* ProfileCommands();
// The leading decimal integer of a command argument: blanks, a sign, digits;
// 0 without digits; saturated at the int32 ends.
int32_t LeadingInteger(const qzWideString& text);
