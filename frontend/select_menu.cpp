// qzNewSelectMenu: construction, the widgets' messages, the car section and
// the way out of the hub.
#include "frontend/select_menu.h"

#include "framework/core/engine.h"
#include "frontend/car_section.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/hub_fonts.h"
#include "frontend/mission_select.h"
#include "frontend/settings.h"
#include "multiplayer/browser/mp_screen.h"
#include "multiplayer/lobby/lobby_section.h"
#include "render/video/texture.h"
#include "render/video/video.h"
#include "vehicles/car/car_catalogue.h"
#include "world/environment/sky_set.h"
#include "world/session/game_session.h"

namespace {

// Builds the career hub's root panel, answers its widgets' messages and leads the player out
// again. A message reaches its handler through this template, which returns 0 without calling it
// when the payload is null or too short, and 1 after the call. The constructor makes the mission
// selection; CreateCarSection later adds the single-player section or the lobby, reading
// singlePlayer and host, so both must be set before it. The handlers ask Lobby() which kind is in
// use and tell the other players of changes through it. Leave takes effect once and ends the hub's
// updates.
template <class Payload, void (qzNewSelectMenu::*Operation)(void*)>
int32_t Checked(qzNewSelectMenu& menu, void* data, int32_t size, int32_t) {
  if (!data || size < static_cast<int32_t>(sizeof(Payload))) return 0;
  (menu.*Operation)(data);
  return 1;
}

}  // namespace

qzNewSelectMenu::qzNewSelectMenu(qzWidgetContext*, bool multiplayer) {
  // A payload shorter than its record is dropped.
  QZ_REGISTER_HANDLER(s_messages, qzItemClickedMessage.id, (Checked<qzItemClicked, &qzNewSelectMenu::OnItemClicked>));
  QZ_REGISTER_HANDLER(s_messages, qzItemStateChangedMessage.id,
                      (Checked<qzItemStateChanged, &qzNewSelectMenu::OnItemStateChanged>));
  QZ_REGISTER_HANDLER(s_messages, qzKeyDownMessageMessage.id, (Checked<qzKeyDownMessage, &qzNewSelectMenu::OnKeyDown>));
  QZ_REGISTER_HANDLER(s_messages, qzItemDoubleClickedMessage.id,
                      (Checked<qzItemDoubleClicked, &qzNewSelectMenu::OnItemDoubleClicked>));

  if (g_gameSession) {
    // The old set goes before the new one loads its sky model.
    g_gameSession->World().SetSkySet(nullptr);
    g_gameSession->World().SetSkySet(new qzSkySet(u"Skies\\Evening1"));
  }
  LoadCarCatalogue(false);
  missionSelect = std::make_unique<qzMissionSelect>(this, multiplayer);
  image.LoadTexture(u"MS_background.qzt");
  // Opaque: the engine does not clear the screen under the current state, so
  // a see-through background (the panels' default alpha) would blend with
  // whatever the frames before left there. The contact panels keep the
  // default and show the hub's background through them.
  image.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  // The hub covers the screen.
  SetSize(800.0f, 600.0f);

  backButton.text.SetText(EngineLanguageText(50000));
  backButton.text.SetFont(HubFont(15));
  backButton.image.SetVisible(0);
  backButton.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  backButton.text.SetPositionInRow(20.0f, 0.0f, 30.0f);
  backButton.SetSize(200.0f, 30.0f);
  // backX starts at 900, beyond the right edge of the 800-wide panel, so the button is out of
  // sight until Update slides it in.
  backButton.SetPosition(backX, backY);
  backButton.SetOwner(this);
  AddChild(&backButton);

  SetOwner(this);
  singlePlayer = true;
  host = true;
  if (qzVideo* video = g_engine ? g_engine->Video() : nullptr) cursor = video->LoadTexture(u"Mouse.QZT");
  CopyProfile();
}

// The cursor texture is held by a plain pointer, so it is deleted by hand. carSection only borrows
// one of the two sections and is cleared before they go; the mission selection, which the menu's
// code uses beside them, goes last.
qzNewSelectMenu::~qzNewSelectMenu() {
  delete cursor;
  carSection = nullptr;
  mpSection.reset();
  spSection.reset();
  missionSelect.reset();
}

// Update repeats this each frame for a single player or a host. A client's copy is not refreshed
// there from its own profile.
void qzNewSelectMenu::CopyProfile() {
  respect = g_settings.respect;
  money = g_settings.money;
  homies = g_settings.homies;
  progress = g_settings.progress;
}

// Shows or hides the means of choosing a contact. A contact may have no panel, hence the test. The
// lobby's own hostFlag is set from host in CreateCarSection, not here.
void qzNewSelectMenu::SetHost(bool on) {
  host = on;
  for (qzNewButton* button : {&missionSelect->previousContactButton, &missionSelect->nextContactButton}) {
    button->SetEnabled(on ? 1 : 0);
    button->SetVisible(on ? 1 : 0);
  }
  for (qzContactRecord& contact : missionSelect->contacts)
    if (contact.panel) contact.panel->SetEnabledAll(on ? 1 : 0);
}

// Null means "not in a lobby" to the callers: a lobby object that exists but is not the current
// car section does not count.
qzNewCarMPSection* qzNewSelectMenu::Lobby() const {
  return mpSection && carSection == mpSection.get() ? mpSection.get() : nullptr;
}

void qzNewSelectMenu::CreateCarSection() {
  if (singlePlayer) {
    spSection = std::make_unique<qzNewCarSPSection>(this);
    spSection->singlePlayer = true;
    // The unique_ptr owns the section; carSection only points at whichever of the two is in use.
    carSection = spSection.get();
  } else {
    mpSection = std::make_unique<qzNewCarMPSection>(this);
    mpSection->singlePlayer = false;
    carSection = mpSection.get();
    mpSection->hostFlag = host ? 1 : 0;
    if (!host) {
      // A client follows the host's contact: its buttons say nothing and do nothing.
      for (qzNewButton* button : {&missionSelect->previousContactButton, &missionSelect->nextContactButton}) {
        for (qzNewText& caption : button->captions) caption.SetVisible(0);
        button->text.SetVisible(0);
        button->SetEnabled(0);
      }
    }
  }
  // Either kind of section starts from the car, colour, name and option the profile holds.
  // StartMission writes these back when a mission starts.
  carSection->SelectCarByName(g_settings.currentCar, g_settings.carColour);
  carSection->playerName.SetText(g_settings.playerName);
  carSection->SetCarOption(g_settings.carOption);
}

void qzNewSelectMenu::Open() {
  // The contact and mission come first, since the car section's mission lock is refreshed below
  // for the selection made here.
  missionSelect->SelectContact(g_settings.lastContact, 0, g_settings.lastMission);
  missionSelect->ResetSlide();
  if (carSection) {
    carSection->Reset();
    carSection->RefreshMissionLock();
  }
  // Each opening puts the button back outside the panel, so the slide in Update runs again.
  backX = 900.0f;
  backY = 10.0f;
  backButton.SetPosition(backX, backY);
}

// A second call returns at once, so the next screen is not pushed twice. With the lobby as the
// current section the way leads to the host browser, otherwise to the main menu.
void qzNewSelectMenu::Leave() {
  if (leaving) return;
  leaving = true;
  // The lobby lets go of its connections and scenes now: the hub stays on
  // the engine's stack while the browser fades in, and a game the browser
  // opens meanwhile replaces the scene the lobby held.
  if (qzNewCarMPSection* lobby = Lobby()) {
    lobby->LetGo();
    OpenHostBrowser();
  } else if (g_engine && GetMainMenu()) g_engine->PushMLP(GetMainMenu(), true);
}

// Returns what the preview reports, or false without a car section. The two car buttons are greyed
// and disabled on each call, whether or not the preview changed.
bool qzNewSelectMenu::LockCarChoice(int32_t hash, int32_t colour) {
  if (!carSection) return false;
  const bool changed = carSection->preview->Lock(hash, colour);
  for (qzNewButton* button : {&carSection->nextCarButton, &carSection->previousCarButton}) {
    button->text.SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    button->SetEnabled(0);
  }
  // Comes after the lock, so the name is written from the preview's new state.
  carSection->ShowCarName();
  return changed;
}

bool qzNewSelectMenu::UnlockCarChoice() {
  if (!carSection) return false;
  const bool changed = carSection->preview->Unlock();
  for (qzNewButton* button : {&carSection->nextCarButton, &carSection->previousCarButton}) {
    button->text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
    button->SetEnabled(1);
  }
  carSection->ShowCarName();
  return changed;
}

void qzNewSelectMenu::OnItemClicked(void* payload) {
  const int32_t id = static_cast<qzItemClicked*>(payload)->id;
  qzMissionSelect& missions = *missionSelect;
  qzNewCarMPSection* lobby = Lobby();
  // The order of the tests matters: the contact moves only for its own button, and the host's news
  // goes out only if the move succeeded and this is the lobby's host.
  if (id == missions.previousContactButton.GetId() && missions.PreviousContact() && lobby && host)
    lobby->SendHostInfo(0, false);
  if (id == missions.nextContactButton.GetId() && missions.NextContact() && lobby && host)
    lobby->SendHostInfo(0, false);
  if (lobby && id == lobby->kickButton.GetId()) lobby->KickSelectedPlayer();
  if (carSection) {
    if (id == carSection->carOptionToggle.GetId()) carSection->SetCarOption(!carSection->carOption);
    if (id == carSection->startButton.GetId()) {
      // Silent here: StartMission plays neither the click nor the refusal sound, unlike the Enter
      // key and the double click.
      if (carSection == spSection.get()) StartMission(true);
      else if (lobby) lobby->OnStartPressed();
    }
    if (id == carSection->previousCarButton.GetId()) carSection->SelectPreviousCar();
    if (id == carSection->nextCarButton.GetId()) carSection->SelectNextCar();
  }
  if (lobby && id == lobby->toggleButton.GetId()) lobby->ToggleSubPanel();
  if (id == backButton.GetId()) {
    // The lobby's own Leave runs before the menu's, in the same order as for the Escape key.
    if (lobby) lobby->Leave();
    Leave();
    return;
  }
  if (!carSection || carSection->preview->cars.empty()) return;
  int32_t car = 0, colour = 0;
  carSection->GetCarSelection(car, colour);
  // The selected index is checked against the colour rows before it is used, as the test above
  // only looks at the preview's cars.
  if (car < 0 || car >= static_cast<int32_t>(carSection->colourRows.size())) return;
  const qzColourRow& row = carSection->colourRows[static_cast<size_t>(car)];
  // An id still unmatched may be a colour swatch of the selected car. The position in the row is
  // the colour: the third swatch selects colour 2.
  for (size_t i = 0; i < row.swatches.size(); ++i) {
    if (row.swatches[i]->GetId() != id) continue;
    carSection->SelectCar(car, static_cast<int32_t>(i));
    return;
  }
}

void qzNewSelectMenu::OnItemStateChanged(void* payload) {
  const auto* change = static_cast<qzItemStateChanged*>(payload);
  const int32_t id = change->id;
  qzNewCarMPSection* lobby = Lobby();
  if (lobby) {
    // Chat text is sent only when the message carries its flag; the two name boxes send on each
    // state change.
    if (id == lobby->chatInput.GetId() && change->flag) lobby->SendChatLine();
    if (id == lobby->gameName.GetId()) lobby->SendHostInfo(0, false);
    if (id == lobby->playerName.GetId()) lobby->SendPlayerInfo();
  }
  for (qzContactRecord& contact : missionSelect->contacts) {
    // A contact without a list cannot have sent the message and is passed over.
    if (!contact.list || contact.list->GetId() != id) continue;
    // The lock is brought up to date with the new mission before the lobby hears of the choice.
    if (carSection) carSection->RefreshMissionLock();
    if (lobby) lobby->SendHostInfo(0, false);
    return;
  }
}

void qzNewSelectMenu::OnKeyDown(void* payload) {
  const auto* key = static_cast<qzKeyDownMessage*>(payload);
  // Only code 1 addressed to the menu itself counts; it then takes the same way out as the back
  // button.
  if (key->code != 1 || key->id != GetId()) return;
  if (qzNewCarMPSection* lobby = Lobby()) lobby->Leave();
  Leave();
}

void qzNewSelectMenu::OnItemDoubleClicked(void* payload) {
  const int32_t id = static_cast<qzItemDoubleClicked*>(payload)->id;
  // Only the current contact's list starts a mission this way, and only in single player; a lobby
  // starts through its button.
  qzNewListBox* list = missionSelect->CurrentList();
  if (singlePlayer && list && list->GetId() == id) StartMission(false);
}
