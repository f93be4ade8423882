// The career hub in its multiplayer form routes its widgets' messages and
// its keys to the lobby: one row per route, each on a fresh lobby over the
// scripted sockets (a host with its own client, or a client whose host is
// the test).
#include <functional>

#include "frontend/mission_select.h"
#include "tests/multiplayer/lobby/lobby_fixture.h"

namespace {

// Checks that widget messages and key presses reaching the multiplayer hub end in the right lobby
// operation, seen in the lobby's state, in the frames on the scripted host socket and in the
// engine's current screen. The first test hands messages straight to the menu; the second makes
// the hub the current screen and presses keys. Both act, run a step or a frame, then look. Reading
// sent frames uses them up, so earlier traffic has to be taken before a count means anything. Hubs
// are cleared between lobbies, so that index 0 is the one under test.
class HubRouting : public ScriptedLobbyTest {
 public:
  // What the table's rows reach through the fixture they are handed.
  using GuiTest::engine;
  using ScriptedLobbyTest::hostSocket;
  using ScriptedLobbyTest::Peer;
  using ScriptedLobbyTest::Take;

  qzNewSelectMenu& Menu(size_t hub = 0) { return *hubs[hub]->Menu(); }
  // The menu is handed the message directly. The widget's ID in the payload tells it which one was
  // clicked, so no mouse position is needed.
  void Click(const qzNewWidget& widget) {
    qzItemClicked payload{widget.GetId()};
    Menu().HandleMessage(qzItemClickedMessage.id, &payload, sizeof payload, 0);
  }
  // The rows pass flag 1 for Return in the chat box and 0 for a plain change of text or selection.
  void Changed(const qzNewWidget& widget, uint8_t flag) {
    qzItemStateChanged payload{widget.GetId(), 0, flag};
    Menu().HandleMessage(qzItemStateChangedMessage.id, &payload, sizeof payload, 0);
  }
  // The client lobby told its own client ID by the host.
  qzNewCarMPSection& LoggedIn() {
    qzNewCarMPSection& lobby = ClientLobby();
    // The goodbye row expects this 5 back as its payload. The step lets the lobby read the login,
    // and Take then discards what it has sent so far, so that a row counts only its own frames.
    Send(hostSocket, 1, qzLoginMessage, Int32Bytes(5));
    Step();
    Take(hostSocket);
    return lobby;
  }
  // Take moves past every whole frame, whatever its type. A second call without new traffic gives
  // 0, even when it asks for another message.
  size_t SentToHost(const qzTypeRecord& message) { return Only(Take(hostSocket), message).size(); }
};

TEST_F(HubRouting, EachWidgetMessageReachesItsLobbyOperation) {
  const struct Row {
    const char* route;
    bool host;
    std::function<void(HubRouting&, qzNewCarMPSection&)> act;
    std::function<bool(HubRouting&, qzNewCarMPSection&)> done;
  } rows[] = {
      {"the next-contact button on the host re-sends the record soon", true,
       [](HubRouting& t, qzNewCarMPSection&) { t.Click(t.Menu().Missions().nextContactButton); },
       [](HubRouting& t, qzNewCarMPSection& l) {
         return t.Menu().Missions().slideState == 1 && l.hostRecordCountdown > 0;
       }},
      {"the kick button kicks the selected player", true,
       [](HubRouting& t, qzNewCarMPSection& l) {
         // The step inside Peer accepts the connection, which adds row 1 after the host's own
         // client in row 0. The selection has to come after it.
         t.Peer();
         l.playerList.SetSelection(1);
         t.Click(l.kickButton);
       },
       [](HubRouting&, qzNewCarMPSection& l) { return l.players.size() == 1; }},
      {"the start button makes a client ready", false,
       [](HubRouting& t, qzNewCarMPSection& l) { t.Click(l.startButton); },
       [](HubRouting& t, qzNewCarMPSection& l) { return l.ready == 1 && t.SentToHost(qzPlayerMessageMessage) == 1; }},
      {"the view button switches to the car view", false,
       [](HubRouting& t, qzNewCarMPSection& l) { t.Click(l.toggleButton); },
       [](HubRouting&, qzNewCarMPSection& l) {
         return l.carView == 1 && l.carPanel.IsVisible() && !l.chatList.IsVisible();
       }},
      {"the back button: the client says goodbye and the hub goes to the browser", false,
       [](HubRouting& t, qzNewCarMPSection&) { t.Click(t.Menu().backButton); },
       [](HubRouting& t, qzNewCarMPSection&) {
         // Kept in a variable because a second Take would no longer return these frames.
         const std::vector<SentFrame> bye = Only(t.Take(t.hostSocket), qzDisconnectMessageMessage);
         return bye.size() == 1 && bye[0].payload == Int32Bytes(5) && t.Menu().leaving &&
                dynamic_cast<qzMPScreen*>(t.engine.CurrentMLP());
       }},
      {"Return in the chat box sends the line", false,
       [](HubRouting& t, qzNewCarMPSection& l) {
         l.chatInput.SetText(u"yo");
         t.Changed(l.chatInput, 1);
       },
       [](HubRouting& t, qzNewCarMPSection&) {
         const std::vector<SentFrame> chat = Only(t.Take(t.hostSocket), qzChatMessageMessage);
         return chat.size() == 1 && chat[0].payload == EncodeChat(u"yo");
       }},
      {"a changed game name re-sends the record soon", true,
       [](HubRouting& t, qzNewCarMPSection& l) {
         // A countdown that was already running would pass the check too, so it starts below zero
         // and has to be set again by the message.
         l.hostRecordCountdown = -1.0f;
         t.Changed(l.gameName, 0);
       },
       [](HubRouting&, qzNewCarMPSection& l) { return l.hostRecordCountdown > 0; }},
      {"a changed player name sends the player record", false,
       [](HubRouting& t, qzNewCarMPSection& l) {
         l.playerName.SetText(u"Anna");
         t.Changed(l.playerName, 0);
       },
       [](HubRouting& t, qzNewCarMPSection&) { return t.SentToHost(qzPlayerMessageMessage) == 1; }},
      {"a mission chosen in a contact's list re-sends the record soon", true,
       [](HubRouting& t, qzNewCarMPSection& l) {
         l.hostRecordCountdown = -1.0f;
         t.Changed(*t.Menu().Missions().contacts[0].list, 0);
       },
       [](HubRouting&, qzNewCarMPSection& l) { return l.hostRecordCountdown > 0; }},
      {"the hub's own Escape trigger leaves through the lobby", false,
       [](HubRouting& t, qzNewCarMPSection&) {
         // This one carries the menu's own ID instead of a widget's.
         qzKeyDownMessage key{t.Menu().GetId(), kEscape};
         t.Menu().HandleMessage(qzKeyDownMessageMessage.id, &key, sizeof key, 0);
       },
       [](HubRouting& t, qzNewCarMPSection&) {
         return t.SentToHost(qzDisconnectMessageMessage) == 1 && t.Menu().leaving;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.route);
    qzNewCarMPSection& lobby = row.host ? HostLobby() : LoggedIn();
    row.act(*this, lobby);
    Step();
    EXPECT_TRUE(row.done(*this, lobby));
    // The lobby reference is dead after this. If the row left for the browser, its hub is still on
    // the engine's stack, so ClearHubs releases it for the engine to delete and then drops the
    // browser.
    ClearHubs();
  }
}

TEST_F(HubRouting, KeysFollowTheViewAndTheHost) {
  // A client: typing goes to the chat in the lobby view, the car keys work
  // in the car view only, the contact keys never; Escape says goodbye.
  qzNewCarMPSection& lobby = LoggedIn();
  qzSelectScreen* hub = hubs[0].get();
  // Pressed keys reach the hub through the engine's frame, so the hub must be its current screen
  // first.
  engine.SetMLP(hub, false);
  Frame();
  EXPECT_TRUE(lobby.chatInput.focused) << "the lobby view";
  qzWideString car;
  int32_t colour = 0;
  // The car before any key is the baseline for both views: Right must leave it alone in the first
  // and change it in the second.
  lobby.GetCarName(car, colour);
  input.Press({kRight});
  Frame();
  qzWideString after;
  lobby.GetCarName(after, colour);
  EXPECT_EQ(after, car) << "Right belongs to the chat in the lobby view";
  lobby.ToggleSubPanel();
  Frame();
  EXPECT_FALSE(lobby.chatInput.focused) << "the car view";
  // Empties the socket so that the count of exactly one player record below belongs to the key
  // press alone.
  Take(hostSocket);
  input.Press({kRight});
  Frame();
  lobby.GetCarName(after, colour);
  EXPECT_NE(after, car);
  EXPECT_EQ(SentToHost(qzPlayerMessageMessage), 1u) << "the new car is told";
  input.Press({kPageDown});
  Frame();
  EXPECT_EQ(Menu().Missions().slideState, 0) << "a client follows the host's contact";
  EXPECT_FALSE(Menu().Missions().nextContactButton.IsEnabled());
  EXPECT_FALSE(Menu().Missions().nextContactButton.text.visible) << "captionless";
  EXPECT_FALSE(Menu().Missions().contacts[0].list->IsEnabled());
  // Forgets earlier sounds, so that the single click counted below is Escape's.
  audio->played.clear();
  input.Press({kEscape});
  Frame();
  EXPECT_EQ(SentToHost(qzDisconnectMessageMessage), 1u);
  EXPECT_EQ(audio->Count("click.wav"), 1);
  EXPECT_NE(dynamic_cast<qzMPScreen*>(engine.CurrentMLP()), nullptr);
  // Both lobby and hub dangle from here on. The next HostLobby fills index 0 again, which is where
  // Menu() looks.
  ClearHubs();

  // The host: Page Down steps to the next contact and re-sends the record.
  qzNewCarMPSection& host = HostLobby();
  engine.SetMLP(hubs[0].get(), false);
  host.hostRecordCountdown = -1.0f;
  input.Press({kPageDown});
  Frame();
  EXPECT_EQ(Menu().Missions().slideState, 1);
  EXPECT_GT(host.hostRecordCountdown, 0.0f);
}

}  // namespace
