// qzMissionSelect: the contacts' pictures and mission lists, built from the
// start triggers of their script files, and the selection between them.
#include "frontend/mission_select.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/hash.h"
#include "engine/files/file_system.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "frontend/hub_fonts.h"
#include "frontend/select_menu.h"
#include "frontend/settings.h"
#include "render/video/texture.h"
#include "script/script_loading.h"
#include "script/start_trigger.h"
#include "world/session/game_session.h"

namespace {

// The %d takes the contact number, 1 to 5. The order of the patterns sets the order of the
// missions in a contact's list, and RefreshLocks compares that row index with the profile's
// progress, so reordering them changes which missions are locked.
const char* const kPatterns[6] = {"Contact%d_C*.qzScript",  "Contact%d_B1*.qzScript", "Contact%d_B2*.qzScript",
                                  "Contact%d_B3*.qzScript", "Contact%d_B4*.qzScript", "Contact%d_BCAB*.qzScript"};

// The position given here is just a start: Update places both buttons again from the panel's x and
// y.
void BuildContactButton(qzNewButton& button, qzNewSelectMenu* owner, int32_t key, float px) {
  button.text.SetText(EngineLanguageText(key));
  button.text.SetFont(HubFont(12));
  button.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  button.image.SetVisible(0);
  button.SetSize(100.0f, 30.0f);
  button.text.SetPositionInRow(10.0f, 0.0f, 30.0f);
  button.SetPosition(px, 465.0f);
  button.SetOwner(owner);
}

void StyleMissionList(qzNewListBox& list) {
  list.SetRowHeight(18.0f);
  list.borderShown = 0;
  list.image.SetVisible(0);
  list.SetPosition(10.0f, 80.0f);
  list.SetSize(230.0f, 150.0f);
  list.SetContentHeight(150.0f);
  list.highlight.LoadTexture(u"listselected.qzt");
  list.highlight.SetColour(1.0f, 1.0f, 1.0f, 0.4f);
  list.image.SetColour(0.0f, 0.0f, 0.0f, 0.4f);
  // Each row holds two colours, the normal one in the first four numbers and the hover one in the
  // last four, as red, green, blue and alpha.
  const float parts[4][8] = {{0, 0, 0, 0.7f, 0, 0, 0, 0.8f},
                             {1, 1, 1, 0.3f, 1, 1, 1, 0.5f},
                             {0, 0, 0, 0.8f, 0, 0, 0, 1},
                             {0, 0, 0, 0.8f, 0, 0, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    list.barParts[i].normal.SetColour(parts[i][0], parts[i][1], parts[i][2], parts[i][3]);
    list.barParts[i].hover.SetColour(parts[i][4], parts[i][5], parts[i][6], parts[i][7]);
  }
}

}  // namespace

// Builds all contacts up front, with their pictures, mission lists and script headers. The scripts
// are read here, so a profile change later needs just RefreshLocks and not a new load.
qzMissionSelect::qzMissionSelect(qzNewSelectMenu* menu, bool multiplayer) : owner(menu) {
  BuildContactButton(previousContactButton, menu, 50004, 0.0f);
  BuildContactButton(nextContactButton, menu, 50005, 165.0f);

  // Each hub lists the missions afresh; the catalogue holds only its lists.
  g_settings.missionCatalogue.clear();
  // Sized before the loop because LoadMissionFiles rejects an index outside contacts, and because
  // the reference to each contact must stay valid while its lists are filled.
  contacts.resize(kContactCount);
  for (int32_t n = 1; n <= kContactCount; ++n) {
    qzContactRecord& contact = contacts[static_cast<size_t>(n - 1)];
    contact.panel = std::make_unique<qzNewPanel>();
    qzNewPanel& panel = *contact.panel;
    panel.borderShown = 0;
    panel.SetPosition(-600.0f, 50.0f);
    qzWideString picture;
    qzFormat(picture, "MS_Contact_%d.qzt", n);
    panel.image.LoadTexture(picture);
    // The panel takes the picture's size, so without a texture it keeps the size it had.
    if (qzTexture* texture = panel.image.GetTexture()) {
      panel.SetSize(texture->GetWidth(), texture->GetHeight());
      panel.SetContentSize(texture->GetWidth(), texture->GetHeight());
    }

    contact.list = std::make_unique<qzNewListBox>();
    StyleMissionList(*contact.list);
    g_settings.missionCatalogue.emplace_back();
    for (const char* pattern : kPatterns) {
      qzWideString path;
      // Formatting runs in two passes. The first inserts the pattern as an argument, which leaves
      // its %d untouched; the second fills in the contact. For n = 2 in multiplayer,
      // "Contact%d_C*.qzScript" becomes "Scripts\MP\Contact%d_C*.qzScript" and then
      // "Scripts\MP\Contact2_C*.qzScript".
      qzFormat(path, multiplayer ? "Scripts\\MP\\%hs" : "Scripts\\%hs", pattern);
      qzWideString formatted;
      qzWideFormat(formatted, path.c_str(), n);
      LoadMissionFiles(n - 1, formatted);
    }
    // Rows are added in mission order, so row k stands for missions[k]. SelectedMission and
    // RefreshLocks depend on that match.
    for (const qzMissionRecord& mission : contact.missions)
      contact.list->InsertItem(qzNewListItem(mission.name, HubFont(12), true), -1);
    contact.list->SetSelection(0);
    contact.list->SetOwner(menu);
    // The panel is handed a plain pointer; contact.list still holds the ownership.
    panel.AddChild(contact.list.get());
    panel.SetOwner(menu);
  }
  menu->AddChild(&nextContactButton);
  menu->AddChild(&previousContactButton);
}

qzMissionSelect::~qzMissionSelect() = default;

// Appends one mission per file that matches the pattern, to the contact and to the settings'
// catalogue alike. Calls add to what is there, which is how the six patterns build up one list.
void qzMissionSelect::LoadMissionFiles(int32_t contactIndex, const qzWideString& pattern) {
  if (contactIndex < 0 || contactIndex >= static_cast<int32_t>(contacts.size())) return;
  qzContactRecord& contact = contacts[static_cast<size_t>(contactIndex)];
  if (g_settings.missionCatalogue.size() <= static_cast<size_t>(contactIndex))
    g_settings.missionCatalogue.resize(static_cast<size_t>(contactIndex) + 1);
  std::vector<qzMissionEntry>& catalogue = g_settings.missionCatalogue[static_cast<size_t>(contactIndex)];
  std::vector<qzWideString> names;
  qzFileSystem::List(names, pattern, true, true);
  qzScene* scene = g_gameSession ? g_gameSession->Scene() : nullptr;
  for (const qzWideString& name : names) {
    // Both entries are added before the script is looked at, so a file without a start trigger
    // still takes a place and the two lists keep the same indices.
    contact.missions.emplace_back();
    catalogue.emplace_back();
    qzMissionRecord& record = contact.missions.back();
    qzMissionEntry& entry = catalogue.back();
    const std::vector<int32_t> roots = LoadScriptRoots(name);
    const qzStartTrigger* start = nullptr;
    for (int32_t id : roots) {
      // The first root that is a start trigger wins. Without a session there is no scene to
      // search, and start stays null.
      start = scene ? dynamic_cast<const qzStartTrigger*>(scene->FindEntity(id)) : nullptr;
      if (start) break;
    }
    if (start) {
      record.name = EngineLanguageText(start->missionName);
      record.description = EngineLanguageText(start->missionDescription);
      record.respectNeeded = start->respect;
      record.moneyNeeded = start->money;
      record.opponentMode = start->aiMode;
      // Only a mission that can be played once is ever marked completed; a repeatable one stays
      // open after a win.
      record.completed = start->playOnce != 0 && g_settings.HasWonRace(name);
      entry = qzMissionEntry{name, start->playOnce != 0, start->money, start->respect};
      for (int i = 0; i < 4; ++i)
        record.forcedCars[i] = qzForcedCarChoice{HashNameUpper(start->forcedCars[i].name), start->forcedCars[i].colour};
    } else {
      // Defined values for a header that is not there: no needs, opponents
      // of the player's class, nothing completed.
      LogWarning(g_logHub, "qzMissionSelect: %s has no start trigger", name);
    }
    // The roots were loaded just to read the header, and are removed so that listed missions leave
    // no entities in the session's scene. This has to come after the copying above, since start
    // points at one of these entities.
    if (scene)
      for (int32_t id : roots) scene->DeleteEntityById(id);
    record.scriptFiles.push_back(name);
  }
}

qzNewListBox* qzMissionSelect::CurrentList() const {
  if (currentContact < 0 || currentContact >= static_cast<int32_t>(contacts.size())) return nullptr;
  return contacts[static_cast<size_t>(currentContact)].list.get();
}

int32_t qzMissionSelect::SelectedRow() const {
  const qzNewListBox* list = CurrentList();
  return list ? list->GetSelection() : -1;
}

// The row check covers both the -1 of an empty selection and a row beyond the missions.
const qzMissionRecord* qzMissionSelect::SelectedMission() const {
  if (currentContact < 0 || currentContact >= static_cast<int32_t>(contacts.size())) return nullptr;
  const std::vector<qzMissionRecord>& missions = contacts[static_cast<size_t>(currentContact)].missions;
  const int32_t row = SelectedRow();
  if (row < 0 || row >= static_cast<int32_t>(missions.size())) return nullptr;
  return &missions[static_cast<size_t>(row)];
}

// Holds homies to the range of the contacts: with five of them, 7 gives 4 and -1 gives 0. With no
// owner the result is 0, so the first contact is always open.
int32_t qzMissionSelect::LastOpenContact() const {
  const int32_t last = static_cast<int32_t>(contacts.size()) - 1;
  return std::max(0, std::min(owner ? owner->homies : 0, last));
}

void qzMissionSelect::HandleInput(qzWidgetContext& context) {
  if (qzContactRecord* contact = currentContact >= 0 && currentContact < static_cast<int32_t>(contacts.size())
                                     ? &contacts[static_cast<size_t>(currentContact)]
                                     : nullptr)
    contact->panel->HandleInput(context);
}

// Only starts the slide out; currentContact changes in Update once the panel is far enough left.
// The result tells the caller whether a slide began.
bool qzMissionSelect::PreviousContact() {
  if (currentContact == 0) return false;
  slideState = 2;
  return true;
}

// Stops at the last contact the profile has opened, not at the last one that exists.
bool qzMissionSelect::NextContact() {
  if (currentContact >= LastOpenContact()) return false;
  slideState = 1;
  return true;
}

// Jumps straight to a contact without waiting for a slide. The limit is the number of contacts,
// not LastOpenContact, and playable keeps its old value until RefreshLocks runs again. contacts
// must not be empty, as the list is dereferenced.
void qzMissionSelect::SelectContact(int32_t contact, int32_t state, int32_t mission) {
  slideState = state;
  // A stored contact outside the five comes back to the nearest one.
  currentContact = std::max(0, std::min(contact, static_cast<int32_t>(contacts.size()) - 1));
  qzNewListBox& list = *CurrentList();
  list.SetSelection(mission, false);
  // The list may end up with no row selected, and then there is nothing to scroll to.
  if (list.GetSelection() >= 0) list.EnsureVisible(list.GetSelection());
}

void qzMissionSelect::PreviousMission() {
  if (qzNewListBox* list = CurrentList()) list->SelectPrevious();
}

void qzMissionSelect::NextMission() {
  if (qzNewListBox* list = CurrentList()) list->SelectNext();
}

// Puts the panel off to the left in the idle state, from where Update slides it in. The locks are
// refreshed at once, so the buttons and playable are right before the first Update.
void qzMissionSelect::ResetSlide() {
  x = -600.0f;
  y = 50.0f;
  slideState = 0;
  RefreshLocks();
}

// Counts by money and respect alone. Progress and completion play no part, so the number can be
// higher than that of the rows shown as open.
int32_t qzMissionSelect::CountAffordableMissions(int32_t contact) const {
  if (contact < 0 || contact >= static_cast<int32_t>(contacts.size()) || !owner) return 0;
  int32_t count = 0;
  for (const qzMissionRecord& mission : contacts[static_cast<size_t>(contact)].missions)
    count += mission.moneyNeeded <= owner->money && mission.respectNeeded <= owner->respect;
  return count;
}
