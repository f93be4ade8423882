// qzMPScreen: the browser's layout, its buttons and list, the switch between
// the two modes and "CONNECT".
#include "multiplayer/browser/mp_screen.h"

#include "engine/core/format.h"
#include "engine/input/input.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "frontend/front_end.h"
#include "frontend/front_end_menu.h"
#include "frontend/hub_fonts.h"
#include "frontend/select_screen.h"
#include "frontend/settings.h"
#include "multiplayer/browser/mp_live.h"
#include "multiplayer/browser/mp_local.h"
#include "multiplayer/lobby/lobby_records.h"
#include "render/video/texture.h"
#include "world/session/game_session.h"

namespace {

// Builds the browser's widgets, sends clicks and console input to the current mode, and shows that
// mode's entries as rows. Enter lays out the panel, picks the mode from the saved setting and adds
// the back button. HandleInput, Update and Draw then pass on to the panel, and Update also runs
// the mode. Clicks return through the panel's message handlers. The mode reports changes through
// AddHostRow and RemoveHostRow, and a selected row number is used directly as an entry index, so
// both sequences must stay in step.
template <class Payload, void (qzMPPanel::*Operation)(void*)>
int32_t Checked(qzMPPanel& panel, void* data, int32_t size, int32_t) {
  // A payload shorter than the type is refused before the handler casts and reads it; a longer one
  // passes.
  if (!data || size < static_cast<int32_t>(sizeof(Payload))) return 0;
  (panel.*Operation)(data);
  return 1;
}

// Keeps a bare screen pointer, so it may stay registered only while that screen lives.
class ConnectCommand : public qzConsoleCommand {
 public:
  explicit ConnectCommand(qzMPScreen* screen) : qzConsoleCommand(u"CONNECT"), screen_(screen) {}
  void Execute(const qzWideString& arguments) override { screen_->Connect(arguments); }

 private:
  qzMPScreen* screen_;
};

void PushMainMenu() {
  if (g_engine && GetMainMenu()) g_engine->PushMLP(GetMainMenu(), true);
}

// A button showing a picture at the picture's size (or the size given).
void PictureButton(qzNewButton& button, const char16_t* picture, float x, float y, qzNewPanel& panel) {
  button.image.LoadTexture(picture);
  // Without a texture the button keeps the size it already had.
  if (qzTexture* texture = button.image.GetTexture())
    button.SetSize(texture->GetImageWidth(), texture->GetImageHeight());
  button.SetPosition(x, y);
  button.SetOwner(&panel);
  panel.AddChild(&button);
}

}  // namespace

qzMPPanel::qzMPPanel(qzMPScreen* owner) : screen(owner) {
  QZ_REGISTER_HANDLER(s_messages, qzItemClickedMessage.id, (Checked<qzItemClicked, &qzMPPanel::OnItemClicked>));
  QZ_REGISTER_HANDLER(s_messages, qzItemDoubleClickedMessage.id,
                      (Checked<qzItemDoubleClicked, &qzMPPanel::OnItemDoubleClicked>));
}

void qzMPPanel::OnItemClicked(void* payload) {
  const int32_t id = static_cast<qzItemClicked*>(payload)->id;
  if (!screen->mode) return;
  if (id == screen->refreshButton.GetId()) {
    // The rows go before the mode drops its entries, so that whatever the refresh lists starts
    // again at row 0.
    screen->hostList.Clear();
    screen->mode->Refresh();
  } else if (id == screen->createButton.GetId()) {
    screen->mode->Create();
  } else if (id == screen->modeButton.GetId()) {
    screen->SwitchMode(!screen->modeIsLocal);
  } else if (id == screen->backButton.GetId()) {
    PushMainMenu();
  }
}

void qzMPPanel::OnItemDoubleClicked(void* payload) {
  const int32_t id = static_cast<qzItemDoubleClicked*>(payload)->id;
  // Rows are never sorted: row i shows entry i.
  if (id == screen->hostList.GetId() && screen->hostList.GetSelection() >= 0)
    screen->JoinHost(screen->hostList.GetSelection());
}

qzMPScreen::qzMPScreen() : qzMenuScreen(u"MPMenu", u"MPJoin.QZT") {
  connect_ = std::make_unique<ConnectCommand>(this);
  AddCommand(connect_.get());
}

qzMPScreen::~qzMPScreen() {
  // Unregistered while the command still exists: connect_ itself is freed only after this body has
  // run.
  RemoveCommand(connect_.get());
  // The mode's connections go before the panel its rows point into.
  mode.reset();
}

void qzMPScreen::Enter() {
  // Layout comes before SwitchMode because it resets the mode button, the list and the notices,
  // which SwitchMode then fills in or shows.
  Layout();
  qzMenuScreen::Enter();
  SwitchMode(g_settings.localBrowser != 0);
  backButton = qzNewButton();
  backButton.text.SetText(EngineLanguageText(50000));
  backButton.text.SetFont(HubFont(20));
  backButton.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  // Text and font are set first, since the measured width places the button: a text 100 wide puts
  // it at x = 650, a longer one further left.
  backButton.SetPosition(750.0f - backButton.text.Measure(backButton.text.GetText()), 550.0f);
  backButton.SetSize(200.0f, 30.0f);
  backButton.image.SetColour(0.0f, 0.0f, 0.0f, 1.0f);
  backButton.image.SetVisible(0);
  backButton.text.SetPositionInRow(20.0f, 0.0f, 30.0f);
  backButton.SetOwner(panel.get());
  panel->AddChild(&backButton);
}

void qzMPScreen::Layout() {
  panel = std::make_unique<qzMPPanel>(this);
  panel->image.SetVisible(0);
  panel->borderShown = 0;
  panel->SetSize(800.0f, 600.0f);
  panel->SetContentSize(800.0f, 600.0f);

  // Each widget is replaced by a fresh one before it joins the new panel, so entering again
  // carries nothing over from the last layout.
  createButton = qzNewButton();
  PictureButton(createButton, u"MPCreate.QZT", 450.0f, 50.0f, *panel);
  // The create picture's size serves all three buttons: it overrides the refresh picture's own
  // size below, and the mode button keeps it whichever picture SwitchMode loads.
  const qzVector2 size = createButton.placement.GetSize();
  refreshButton = qzNewButton();
  PictureButton(refreshButton, u"MPRefresh.QZT", 620.0f, 50.0f, *panel);
  refreshButton.SetSize(size.x, size.y);
  modeButton = qzNewButton();
  modeButton.SetPosition(535.0f, 50.0f);
  modeButton.SetSize(size.x, size.y);
  modeButton.SetOwner(panel.get());
  panel->AddChild(&modeButton);

  // Only a flag: the next Update ends the running session, once per layout.
  endSessionPending = 1;

  hostList = qzNewColumnList(3);
  hostList.image.SetVisible(0);
  hostList.frame.SetVisible(0);
  hostList.headerImage.SetVisible(0);
  hostList.SetPosition(100.0f, 200.0f);
  hostList.SetSize(600.0f, 280.0f);
  hostList.SetContentHeight(280.0f);
  hostList.SetRowHeight(14.0f);
  hostList.highlight.SetColour(1.0f, 1.0f, 1.0f, 0.4f);
  hostList.image.SetColour(1.0f, 1.0f, 1.0f, 0.4f);
  // One line per bar part: four values for the normal colour, then four for hover. They differ
  // only in the last, as 0.7 against 0.8 in the first line.
  const float parts[4][8] = {{1, 1, 1, 0.7f, 1, 1, 1, 0.8f},
                             {1, 1, 1, 0.3f, 1, 1, 1, 0.5f},
                             {1, 1, 1, 0.8f, 1, 1, 1, 1},
                             {1, 1, 1, 0.8f, 1, 1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    hostList.barParts[i].normal.SetColour(parts[i][0], parts[i][1], parts[i][2], parts[i][3]);
    hostList.barParts[i].hover.SetColour(parts[i][4], parts[i][5], parts[i][6], parts[i][7]);
  }
  const float widths[3] = {280.0f, 200.0f, 110.0f};
  for (int32_t c = 0; c < 3; ++c) {
    qzNewColumn& column = *hostList.GetColumn(c);
    column.header.SetText(EngineLanguageText(1100300 + c));
    column.header.SetFont(HubFont(15));
    column.image.SetVisible(0);
    column.width = widths[c];
  }
  hostList.SetOwner(panel.get());
  panel->AddChild(&hostList);

  for (size_t line = 0; line < offlineNotice.size(); ++line) {
    qzNewImageLabel& notice = offlineNotice[line];
    notice = qzNewImageLabel();
    notice.image.SetVisible(0);
    notice.text.SetFont(HubFont(12));
    notice.text.SetColour(1.0f, 1.0f, 0.4f, 1.0f);
    notice.text.SetText(WideFromNarrow(kNoLobbyServerLines[line]));
    const float width = notice.text.Measure(notice.text.GetText());
    notice.SetPosition(400.0f - width / 2.0f, 310.0f + 24.0f * static_cast<float>(line));
    notice.SetSize(width, 24.0f);
    notice.text.SetPositionInRow(0.0f, 0.0f, 24.0f);
    // Hidden until SwitchMode knows whether the internet mode has a server.
    notice.SetVisible(0);
    notice.SetOwner(panel.get());
    panel->AddChild(&notice);
  }

  // On a second Enter the stack would still hold the panel that was just replaced.
  focus.items.clear();
  focus.Push(panel.get());
}

void qzMPScreen::SwitchMode(bool local) {
  modeIsLocal = local ? 1 : 0;
  // The old mode is destroyed before the new one is built. Plain assignment would build first, and
  // a new local mode would start discovery on the game port before the old one had disconnected.
  mode.reset();
  if (local) mode = std::make_unique<qzMPScreen_Local>(this);
  else mode = std::make_unique<qzMPScreen_Live>(this);
  modeButton.image.ReleaseTexture();
  modeButton.image.LoadTexture(local ? u"MPConnect_Local.QZT" : u"MPConnect_Live.QZT");
  g_settings.localBrowser = modeIsLocal;
  g_settings.Save();
  hostList.Clear();
  mode->Refresh();
  // The cast gives null for the local mode, so the notices show only for an internet mode without
  // a server.
  const auto* live = dynamic_cast<const qzMPScreen_Live*>(mode.get());
  for (qzNewImageLabel& notice : offlineNotice) notice.SetVisible(live && !live->web.HasServer() ? 1 : 0);
}

void qzMPScreen::HandleInput() {
  qzMenuScreen::HandleInput();
  qzWidgetContext context{&focus, g_engine ? g_engine->FrameTime() : 0.0f};
  if (panel) panel->HandleInput(context);
  qzInput* input = g_engine ? g_engine->Input() : nullptr;
  if (input && input->Pressed(kKeyEscape)) PushMainMenu();
}

void qzMPScreen::Update() {
  if (endSessionPending) {
    endSessionPending = 0;
    if (g_gameSession) g_gameSession->EndSession();
  }
  const float dt = g_engine ? g_engine->FrameTime() : 0.0f;
  qzMenuScreen::Update();
  qzWidgetContext context{&focus, dt};
  if (panel) panel->Update(context);
  // The mode runs last, as a reply it handles can open or join a game and push the lobby hub over
  // this screen.
  if (mode) mode->Update(dt);
}

void qzMPScreen::Draw() {
  qzMenuScreen::Draw();
  qzWidgetContext context{&focus, 0.0f};
  if (panel) panel->Draw(context);
}

void qzMPScreen::Removed() {
  qzMenuScreen::Removed();
  // The screen must come from new, as in OpenHostBrowser, and nothing may touch it after this
  // line.
  delete this;
}

void qzMPScreen::AddHostRow(int32_t index) {
  // The mode stores the entry first and then passes its index. The row is appended, so the index
  // has to be that of the last entry.
  if (!mode || index < 0 || index >= static_cast<int32_t>(mode->entries.size())) return;
  const qzMPHostEntry& entry = mode->entries[static_cast<size_t>(index)];
  const qzGameBlock block = DecodeGameBlock(entry.description.data());
  qzNewColumnRow row(3);
  for (qzNewColumnCell& cell : row.cells) cell.text.SetFont(HubFont(12));
  row.cells[0].text.SetText(entry.hostName);
  row.cells[1].text.SetText(block.text);
  qzWideString players;
  // Three players in a game for eight read "3 (8)".
  qzFormat(players, "%d (%d)", block.players, block.maxPlayers);
  row.cells[2].text.SetText(players);
  hostList.AddRow(row);
}

void qzMPScreen::RemoveHostRow(int32_t row) { hostList.RemoveRow(row); }

void qzMPScreen::JoinHost(int32_t index) {
  if (!mode || index < 0 || index >= static_cast<int32_t>(mode->entries.size())) return;
  const qzGameBlock block = DecodeGameBlock(mode->entries[static_cast<size_t>(index)].description.data());
  // This reads the entry, not the row's text, so the latest block received decides. 7 of 8 may
  // join; 8 of 8 and 0 of 0 are ignored.
  if (block.players >= block.maxPlayers) return;
  mode->Join(index);
}

void qzMPScreen::Connect(const qzWideString& argument) {
  qzWideString host;
  int32_t port = 0;
  if (!ParseConnectArgument(argument, host, port)) {
    LogWarning(g_logHub, "CONNECT: the port of \"%s\" lies outside 0-65535", argument);
    return;
  }
  // A typed address is used only in local mode; the internet mode joins by host ID.
  if (mode && modeIsLocal) mode->ConnectTo(host, port);
}

bool ParseConnectArgument(const qzWideString& argument, qzWideString& host, int32_t& port) {
  const size_t colon = argument.find(u':');
  qzWideString name = qzWideTrim(colon == qzWideString::npos ? argument : argument.substr(0, colon));
  int32_t value = kSysGamePort;
  if (colon != qzWideString::npos) value = LeadingInteger(argument.substr(colon + 1));
  // Checked before either output is written, so "box:70000" leaves host as well as port unchanged,
  // while "box" alone gets the game port.
  if (value < 0 || value > 65535) return false;
  host = name;
  port = value;
  return true;
}

void OpenHostBrowser() {
  // The new screen has no other owner here: it deletes itself in Removed.
  if (g_engine) g_engine->PushMLP(new qzMPScreen, true);
}
