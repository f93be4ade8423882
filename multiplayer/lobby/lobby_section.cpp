// qzNewCarMPSection: its message table, widgets and two views, the frame
// (the connections polled, the pings, the host record's timer) and what the
// lobby lets go of when it ends.
#include "multiplayer/lobby/lobby_section.h"

#include "engine/core/format.h"
#include "engine/core/hash.h"
#include "engine/log/log_hub.h"
#include "framework/core/engine.h"
#include "frontend/hub_fonts.h"
#include "frontend/mission_select.h"
#include "frontend/select_menu.h"
#include "frontend/settings.h"
#include "multiplayer/net/net_client.h"
#include "multiplayer/net/net_client_node.h"
#include "multiplayer/net/net_host.h"
#include "multiplayer/net/net_host_node.h"
#include "multiplayer/net/net_messages.h"
#include "vehicles/car/car_catalogue.h"
#include "vehicles/car/car_type.h"

namespace {

// A handler that drops a payload shorter than its record and hands the rest
// to the lobby's operation.
template <int32_t kMinSize, void (qzNewCarMPSection::*Operation)(void*, int32_t, int32_t)>
int32_t Forward(qzNewCarMPSection::Receiver& receiver, void* data, int32_t size, int32_t extra) {
  // This checks only the lower bound. A player record of 143 bytes ends here, while one of 145
  // gets through and is refused by DecodePlayerRecord, which wants exactly 144. Operations without
  // a size check of their own, such as OnLogin, may read only the bytes promised here.
  if (!data || size < kMinSize) return 0;
  (receiver.section->*Operation)(data, size, extra);
  return 1;
}

const qzColour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const qzColour kChatColour{1.0f, 1.0f, 0.4f, 1.0f};

}  // namespace

// Ties each message id to a lobby operation and the fewest bytes that operation may count on. The
// same receiver listens on both the client's and the host's scene, so the operations tell the two
// apart by extra.
qzNewCarMPSection::Receiver::Receiver(qzNewCarMPSection* owner) : section(owner) {
  using S = qzNewCarMPSection;
  QZ_REGISTER_HANDLER(s_messages, qzServerMessageMessage.id,
                      (Forward<static_cast<int32_t>(sizeof(qzServerMessage)), &S::OnServerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzConnectMessageMessage.id, (Forward<kConnectWireSize, &S::OnConnectMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzDisconnectMessageMessage.id,
                      (Forward<kDisconnectWireSize, &S::OnDisconnectMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzKickedMessageMessage.id, (Forward<1, &S::OnKickedMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzLoginMessage.id, (Forward<4, &S::OnLogin>));
  QZ_REGISTER_HANDLER(s_messages, qzPlayerMessageMessage.id, (Forward<kPlayerRecordSize, &S::OnPlayerMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzHostMessageMessage.id, (Forward<kHostRecordSize, &S::OnHostMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzLobbyPingMessageMessage.id, (Forward<1, &S::OnLobbyPing>));
  // Two bytes are one character, so an empty chat line is dropped.
  QZ_REGISTER_HANDLER(s_messages, qzChatMessageMessage.id, (Forward<2, &S::OnChatMessage>));
  QZ_REGISTER_HANDLER(s_messages, qzStartLoadMessageMessage.id, (Forward<kStartRecordSize, &S::OnStartLoad>));
}

qzNewCarMPSection::qzNewCarMPSection(qzNewSelectMenu* owner) : qzNewCarSection(owner) {
  singlePlayer = false;
  gameId = kLobbyGameId;
  // The shared layout goes first: the lobby's part then moves carName to its own place and hangs
  // its widgets into the panel.
  BuildSharedLayout();
  BuildLobbyLayout();
}

void qzNewCarMPSection::BuildLobbyLayout() {
  viewLabel.text.SetText(u">>");
  viewLabel.text.SetFont(HubFont(12));
  viewLabel.image.SetVisible(0);
  viewLabel.SetPosition(10.0f, 145.0f);
  viewLabel.SetSize(30.0f, 30.0f);
  viewLabel.text.SetPositionInRow(0.0f, 0.0f, 30.0f);

  gameNameLabel.text.SetText(EngineLanguageText(50301));
  gameNameLabel.text.SetFont(HubFont(10));
  gameNameLabel.image.SetVisible(0);
  gameNameLabel.SetPosition(10.0f, 160.0f);
  gameNameLabel.SetSize(30.0f, 30.0f);
  gameNameLabel.text.SetPositionInRow(0.0f, 0.0f, 30.0f);
  gameNameLabel.SetEnabled(0);

  toggleButton.text.SetText(u"<<");
  toggleButton.text.SetFont(HubFont(20));
  toggleButton.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  toggleButton.text.offsetX = 16.0f;
  toggleButton.text.offsetY = 9.0f;
  toggleButton.image.SetVisible(0);
  toggleButton.SetPosition(450.0f, 200.0f);
  toggleButton.SetSize(50.0f, 50.0f);
  toggleButton.SetOwner(menu);

  kickButton.text.SetText(EngineLanguageText(50043));
  kickButton.text.SetFont(HubFont(15));
  kickButton.text.SetColour(1.0f, 1.0f, 1.0f, 1.0f);
  kickButton.image.SetVisible(0);
  kickButton.text.SetPositionInRow(10.0f, 0.0f, 30.0f);
  kickButton.SetPosition(20.0f, 280.0f);
  kickButton.SetSize(100.0f, 30.0f);
  kickButton.SetOwner(menu);

  chatList.SetRowHeight(16.0f);
  chatList.borderShown = 0;
  chatList.image.SetVisible(0);
  chatList.SetPosition(10.0f, 80.0f);
  chatList.SetSize(440.0f, 60.0f);
  chatList.SetContentHeight(0.0f);
  chatList.highlight.SetVisible(0);
  // Normal and hover share one texture, so the scroll bar looks the same under the mouse.
  chatList.barParts[qzBarTrack].normal.LoadTexture(u"chatbar_basic.qzt");
  chatList.barParts[qzBarTrack].hover.LoadTexture(u"chatbar_basic.qzt");
  chatList.barParts[qzBarThumb].normal.LoadTexture(u"chatslider_basic.qzt");
  chatList.barParts[qzBarThumb].hover.LoadTexture(u"chatslider_basic.qzt");
  chatList.SetOwner(menu);

  playerList.image.SetVisible(0);
  playerList.frame.SetVisible(0);
  playerList.headerImage.SetVisible(0);
  playerList.highlight.SetColour(1.0f, 1.0f, 1.0f, 0.4f);
  playerList.SetRowHeight(18.0f);
  playerList.SetPosition(10.0f, 30.0f);
  playerList.SetSize(420.0f, 160.0f);
  playerList.SetContentHeight(0.0f);
  // Name, car and ready state, in the order in which ShowPlayer fills the cells; the headers are
  // texts 50150 to 50152.
  const float widths[3] = {210.0f, 120.0f, 140.0f};
  for (int32_t c = 0; c < 3; ++c) {
    qzNewColumn& column = *playerList.GetColumn(c);
    column.header.SetText(EngineLanguageText(50150 + c));
    column.header.SetFont(HubFont(12));
    column.image.SetVisible(0);
    column.width = widths[c];
  }
  playerList.SetOwner(menu);

  chatInput.font = HubFont(12);
  chatInput.SetPosition(30.0f, 150.0f);
  chatInput.SetSize(400.0f, 30.0f);
  chatInput.SetOwner(menu);

  gameName.image.SetVisible(0);
  gameName.text.SetFont(HubFont(10));
  gameName.SetPosition(0.0f, 160.0f);
  gameName.SetSize(430.0f, 30.0f);
  // The name starts behind its label, whose text and font must therefore be set before this
  // measures it. The label sits at x 10 and this widget at 0, so the 18 leaves a gap of 8: a label
  // 60 wide ends at 70 and the name begins at 78.
  gameName.text.SetPositionInRow(gameNameLabel.text.Measure(gameNameLabel.text.GetText()) + 18.0f, 0.0f, 30.0f);
  gameName.SetText(g_settings.gameName);
  gameName.SetEnabled(0);
  gameName.SetOwner(menu);
  gameNameLabel.AddLinkedWidget(&gameName);

  lobbyPanel.borderShown = 0;
  lobbyPanel.image.SetVisible(0);
  lobbyPanel.SetPosition(10.0f, 200.0f);
  lobbyPanel.SetSize(420.0f, 400.0f);
  lobbyPanel.SetContentSize(420.0f, 400.0f);
  lobbyPanel.SetOwner(menu);
  lobbyPanel.AddChild(&playerList);
  lobbyPanel.AddChild(&kickButton);
  lobbyPanel.AddChild(&gameNameLabel);
  lobbyPanel.AddChild(&gameName);

  carPanel.borderShown = 0;
  carPanel.image.SetVisible(0);
  carPanel.SetPosition(10.0f, 200.0f);
  carPanel.SetSize(500.0f, 280.0f);
  carPanel.SetContentSize(500.0f, 280.0f);
  carPanel.SetOwner(menu);
  StyleCarButton(previousCarButton, menu, 50002, 170.0f, 200.0f);
  StyleCarButton(nextCarButton, menu, 50003, 340.0f, 200.0f);
  carName.SetPosition(160.0f, 205.0f);
  carPanel.AddChild(&previousCarButton);
  carPanel.AddChild(&nextCarButton);
  carPanel.AddChild(&carName);

  // The lobby and car panels both hang here at the same position; ToggleSubPanel shows one and
  // hides the other.
  panel.AddChild(&viewLabel);
  panel.AddChild(&toggleButton);
  panel.AddChild(&chatList);
  panel.AddChild(&chatInput);
  panel.AddChild(&lobbyPanel);
  panel.AddChild(&carPanel);
}

qzNewCarMPSection::~qzNewCarMPSection() {
  // LetGo may have run before; with the connections already gone it finds nothing more to close.
  LetGo();
  chatInput.SetFocus(0);
}

void qzNewCarMPSection::LetGo() {
  // The internet game is taken down while the host connection still exists.
  if (internetHost && host) DestroyHost();
  // The scenes are reached through the connections, so this must come before either is reset. A
  // scene that already has another listener keeps it; one that still pointed at this receiver
  // would call into a destroyed section.
  for (qzScene* scene : {static_cast<qzScene*>(ClientScene()), static_cast<qzScene*>(HostScene())})
    if (scene && scene->DefaultListener() == &receiver) scene->SetDefaultListener(nullptr);
  if (client) {
    client->Disconnect();
    client.reset();
  }
  if (host) {
    uint8_t kicked = 0;
    // The kick notice is handed over while the connection is still open; on the clients it makes
    // the hub leave.
    host->SendReliable(1, qzKickedMessageMessage.id, &kicked, 1, 0);
    host->Close();
    host.reset();
  }
  // The kept scenes go last, because the connections hold pointers to their nodes until they are
  // reset above.
  keptScenes_.clear();
}

// The section owns the connection from here on, while the scene gets only a plain pointer to it.
// Without a scene the connection is still kept, but nothing is wired to this receiver.
void qzNewCarMPSection::AttachHost(std::unique_ptr<qzNetHost> connection, qzNetHostNode* scene) {
  host = std::move(connection);
  if (!scene) return;
  scene->SetConnection(host.get());
  scene->SetDefaultListener(&receiver);
}

void qzNewCarMPSection::AttachClient(std::unique_ptr<qzNetClient> connection, qzNetClientNode* scene) {
  // Replacing the pointer destroys any earlier client connection.
  client = std::move(connection);
  if (!scene) return;
  scene->SetConnection(client.get());
  scene->SetDefaultListener(&receiver);
}

qzNetClientNode* qzNewCarMPSection::ClientScene() const { return client ? client->node : nullptr; }

qzNetHostNode* qzNewCarMPSection::HostScene() const { return host ? host->node : nullptr; }

// Takes over the scene's ownership and keeps it alive until LetGo; null is ignored.
void qzNewCarMPSection::KeepScene(std::unique_ptr<qzScene> scene) {
  if (scene) keptScenes_.push_back(std::move(scene));
}

// Without a client connection the answer is 0.
int32_t qzNewCarMPSection::OwnClientId() const { return client ? client->ownClientId : 0; }

void qzNewCarMPSection::Reset() {
  ResetSlide();
  // Set to 1 so that the toggle turns it to 0: the lobby view is the one shown first.
  carView = 1;
  ToggleSubPanel();
  // Needed before the loop below, which may ask the lobby server about a client.
  if (internetHost) UseLobbyServer();
  if (!host) return;
  hostRecordCountdown = 0.1f;
  // The players who come back from a game are accepted again. In an
  // internet game only those a lobby let in count: a client still waiting
  // for the lobby server's word when the game started, and one that
  // connected while it ran (nothing in the game hears a connection, so its
  // slot was taken as it came), wait, unread, for the server's word as a
  // new connection does; the server is asked again (a request went with the
  // lobby before). A row for either could never ping, or would let in
  // whom the server never vouched for.
  std::vector<qzConnectMessage> present;
  // The slots are copied first, so the loop does not walk the host's own list while the handlers
  // work on it. In an internet game a slot with active 1 but letIn 0 counts as not validated: once
  // the list has its first player, it comes back with accepted 0 and is made inactive.
  for (const qzNetClientSlot& slot : host->Slots())
    present.push_back(qzConnectMessage{slot.clientId, slot.address, 1, internetHost ? slot.letIn : slot.active});
  for (qzConnectMessage& message : present) {
    // The client's own id as extra makes this look like a fresh connection heard by the host; an
    // extra of 0 would be ignored.
    OnConnectMessage(&message, static_cast<int32_t>(sizeof message), message.clientId);
    if (qzNetClientSlot* slot = host->FindSlot(message.clientId)) slot->active = message.accepted != 0 ? 1 : 0;
  }
}

void qzNewCarMPSection::ToggleSubPanel() {
  carView = carView ? 0 : 1;
  // Exactly one of the two is 1, and it serves as both the visible and the enabled flag, so hidden
  // widgets take no input.
  const uint8_t car = carView, lobby = carView ? 0 : 1;
  carPanel.SetVisibleAll(car);
  carPanel.SetEnabledAll(car);
  for (qzNewWidget* widget : {static_cast<qzNewWidget*>(&playerNameLabel), static_cast<qzNewWidget*>(&playerName)}) {
    widget->SetVisible(car);
    widget->SetEnabled(car);
  }
  lobbyPanel.SetVisibleAll(lobby);
  lobbyPanel.SetEnabledAll(lobby);
  for (qzNewWidget* widget : {static_cast<qzNewWidget*>(&chatInput), static_cast<qzNewWidget*>(&chatList),
                              static_cast<qzNewWidget*>(&viewLabel)}) {
    widget->SetVisible(lobby);
    widget->SetEnabled(lobby);
  }
  // This has to follow the calls on the whole lobby panel, which switch the kick button and the
  // game name on for everyone. Both are for the host alone.
  if (!host) {
    gameName.SetEnabled(0);
    kickButton.SetVisible(0);
    kickButton.SetEnabled(0);
  }
}

void qzNewCarMPSection::ShowClientWaitText() {
  if (host) return;
  kickButton.SetVisible(0);
  kickButton.SetEnabled(0);
  gameName.SetEnabled(0);
  startButton.text.SetText(EngineLanguageText(50303));
  // Centres the text around x 50: a text 40 wide starts at 30. It is measured after SetText, as
  // the width depends on the new words.
  startButton.text.SetPositionInRow(50.0f - startButton.text.Measure(startButton.text.GetText()) / 2.0f, 0.0f, 30.0f);
}

void qzNewCarMPSection::SetCarOption(bool flag) { ApplyCarOption(flag); }

void qzNewCarMPSection::SelectCar(int32_t car, int32_t colour) {
  // The base class changes the preview first; what it then shows is compared with what was last
  // sent. Choosing the same car and colour again sends nothing.
  qzNewCarSection::SelectCar(car, colour);
  const int32_t shown = preview->shown ? HashNameUpper(preview->shown->name) : 0;
  if (shown != sentCar_ || preview->shownColour != sentColour_) SendPlayerInfo();
}

void qzNewCarMPSection::HandleInput(qzWidgetContext& context) {
  // Colours can be picked only in the car view and for a car that is not locked, the same
  // conditions under which Draw shows the row.
  if (carView && !preview->IsLocked())
    if (qzColourRow* row = CurrentColourRow()) row->panel->HandleInput(context);
  PulseWhileHovered(context, playerNameLabel, playerName);
  PulseWhileHovered(context, gameNameLabel, gameName);
}

void qzNewCarMPSection::Update(float dt) {
  // A hub on its way out no longer speaks for this machine.
  if (menu->leaving) return;
  AnimatePreview(dt);
  if (qzColourRow* row = CurrentColourRow()) PlaceColourRow(*row);
  // A handler may end the lobby's stay (a kick, a lost host): the hub then
  // leaves, and this frame's remaining work is harmless.
  if (client) client->Poll(dt, true);
  // On a hosting machine both connections are polled in each frame, the client's first.
  if (host) host->Poll(dt);
  if (internetHost) Poll();
  Pings(dt);
  // Gathers changes into one host record: every join or departure sets the countdown back to 0.1
  // seconds. With frames of 0.03 it runs 0.07, 0.04, 0.01, -0.02 and sends on the fourth; below
  // zero it rests until it is set again.
  if (host && hostRecordCountdown > 0.0f) {
    hostRecordCountdown -= dt;
    if (hostRecordCountdown <= 0.0f) SendHostInfo(0, true);
  }
  if (host) {
    // An empty list is not ready. The host's own player is passed over, so a host alone in its
    // lobby sees the button green.
    bool allReady = !players.empty();
    for (const qzLobbyPlayer& player : players)
      allReady = allReady && (player.ready != 0 || player.clientId == hostClientId);
    startButton.text.SetColour(allReady ? qzColour{0.0f, 1.0f, 0.0f, 1.0f} : kWhite);
  }
}

void qzNewCarMPSection::Draw(qzWidgetContext& context) {
  if (!carView) return;
  const qzVector2 p = panel.placement.GetDrawPosition();
  int32_t owned = 0;
  // Only owned names that the catalogue still knows are counted.
  for (const qzWideString& name : g_settings.ownedCars) owned += FindCarType(name, false) >= 0;
  int32_t usable = 0;
  for (int32_t i = 0; i < CarTypeCount(); ++i) usable += GetCarType(i)->IsUsable();
  // The second figure is what remains to be owned: 20 usable and 5 owned give 15. It stops at 0
  // when more cars are owned than are usable.
  DrawProfileTexts(p, owned, usable > owned ? usable - owned : 0);
  DrawCarFigures(p);
  DrawPreviewImage();
  if (preview->IsLocked()) return;
  if (qzColourRow* row = CurrentColourRow()) {
    row->panel->Draw(context);
    PlaceColourRow(*row);
  }
}

void qzNewCarMPSection::AddChatLine(const qzWideString& text) {
  qzNewListItem item(text, HubFont(15), true);
  item.text.SetColour(kChatColour);
  item.normalColour = kChatColour;
  item.dimColour = qzColour{kChatColour.r, kChatColour.g, kChatColour.b, 0.6f};
  chatList.InsertItem(item, -1);
  // The new line stands last, so this scrolls the list down to it.
  chatList.EnsureVisible(static_cast<int32_t>(chatList.items.size()) - 1);
}
