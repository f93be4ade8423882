// qzNewSelectMenu's frame: input routing, the per-frame update and drawing.
#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/maths/scalar.h"
#include "framework/core/engine.h"
#include "framework/gui/widget.h"
#include "frontend/car_section.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/settings.h"
#include "multiplayer/lobby/lobby_section.h"
#include "render/video/sprite_batcher.h"
#include "render/video/texture.h"

// Runs the hub's frame: input is routed, state moves on by context.dt, and the picture is drawn.
// The mission selection and the car section are called here by name, after the panel's own
// children. Once leaving is set, Update does nothing and HandleInput stops after the child that
// caused it. The lobby adds its own rules for who may change the mission and which widget gets the
// keys.
void qzNewSelectMenu::Update(qzWidgetContext& context) {
  if (leaving) return;
  if (carSection) carSection->RefreshMissionLock();
  if (singlePlayer || host) CopyProfile();
  qzNewPanel::Update(context);
  HoverSoundTimer() += context.dt;
  missionSelect->Update(context.dt);
  if (carSection) carSection->Update(context.dt);
  // Slides the button from 900 to 540. The step factor is 9 times the frame time, 0.15 at 60
  // frames a second; max keeps the button from passing 540, where the test ends the slide.
  if (backX > 540.0f) {
    backX = std::max(540.0f, LerpClamped(backX, 540.0f, 9.0f * context.dt));
    backButton.SetPosition(backX, backY);
  }
}

void qzNewSelectMenu::Draw(qzWidgetContext& context) {
  qzNewPanel::Draw(context);
  missionSelect->Draw(context);
  if (carSection) carSection->Draw(context);
  // The cursor is drawn after everything else so that it lies on top, and is left out when its
  // texture or a service is missing.
  if (!cursor || !g_engine || !g_engine->SpriteBatcher() || !g_engine->Input()) return;
  qzSpriteBatcher* batcher = g_engine->SpriteBatcher();
  const qzIntPoint mouse = g_engine->Input()->MousePosition();
  batcher->DrawSprite(cursor, cursor->GetFullRect(),
                      qzVector2{static_cast<float>(mouse.x), static_cast<float>(mouse.y)},
                      qzColour{1.0f, 1.0f, 1.0f, 1.0f}, batcher->AlphaShader());
}

void qzNewSelectMenu::HandleInput(qzWidgetContext& context) {
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (!input || !context.stack) return;
  qzMissionSelect& missions = *missionSelect;
  const bool spCurrent = carSection && carSection == spSection.get();
  qzNewCarMPSection* lobby = Lobby();
  // Renewed before the children get their input, so a press on the start button meets the current
  // answer.
  if (singlePlayer && spSection) spSection->startButton.refused = missions.IsPlayable() ? 0 : 1;

  if (input->Pressed(kKeyEscape)) {
    if (lobby) lobby->Leave();
    PlayMenuSound(u"click.wav");
    Leave();
    return;
  }
  if (input->Pressed(kKeyNumpadEnter) || input->Pressed(kKeyReturn)) {
    qzNewWidget* top = context.stack->Top();
    // Enter starts a mission only when no other widget holds the focus: the stack has a single
    // entry, or its top is the mission list or the start button.
    const bool focusAllows = context.stack->Size() == 1 || (top && top == missions.CurrentList()) ||
                             (carSection && top == &carSection->startButton);
    if (focusAllows && spCurrent) StartMission(false);
  }
  // In the lobby view typing goes to the chat; in the car view the box is
  // hidden and lets the keys be.
  if (lobby) {
    qzNewEditBox& chat = lobby->chatInput;
    if (!lobby->carView && !chat.focused) chat.SetFocus(1);
    if (lobby->carView && chat.focused) {
      chat.SetFocus(0);
      // Popped only when the chat box is on top, as Pop would otherwise remove another widget.
      if (context.stack->Top() == &chat) context.stack->Pop();
    }
  }
  for (size_t i = 0; i < children.size(); ++i) {
    children[i]->HandleInput(context);
    // A child's input may have led to Leave; the rest of the frame's keys are then dropped.
    if (leaving) return;
  }
  if (singlePlayer || host) missions.HandleInput(context);
  if (carSection) carSection->HandleInput(context);

  for (bool next : {false, true}) {
    if (!(singlePlayer || host) || !input->Pressed(next ? kKeyPageDown : kKeyPageUp)) continue;
    // At a contact that cannot be changed there is no sound and nothing is sent.
    if (!(next ? missions.NextContact() : missions.PreviousContact())) continue;
    PlayMenuSound(u"click.wav");
    if (lobby) lobby->SendHostInfo(0, false);
  }

  // In the lobby the car keys work in the car view only, and not while a
  // name is typed.
  const bool carKeys = !lobby || (lobby->carView && context.stack->Top() != &lobby->gameName);
  // Left and Right are also held back while the car is locked or the player's name has the focus.
  if (carSection && carKeys && !carSection->preview->IsLocked() && context.stack->Top() != &carSection->playerName) {
    if (input->Pressed(kKeyLeft)) {
      carSection->SelectPreviousCar();
      PlayMenuSound(u"click.wav");
    } else if (input->Pressed(kKeyRight)) {
      carSection->SelectNextCar();
      PlayMenuSound(u"click.wav");
    }
  }

  // With the mission list on top of the stack, Up and Down are not handled a second time here.
  if ((singlePlayer || host) && context.stack->Top() != missions.CurrentList()) {
    if (input->PressedOrRepeat(kKeyUp, 0.25f, 0.05f)) missions.PreviousMission();
    else if (input->PressedOrRepeat(kKeyDown, 0.25f, 0.05f)) missions.NextMission();
  }
}
