// qzSelectScreen: the hub's state object around its select menu.
#include "frontend/select_screen.h"

#include "framework/core/engine.h"
#include "frontend/select_menu.h"
#include "world/session/game_session.h"
#include "world/session/player_list.h"

qzSelectScreen::qzSelectScreen(bool multiplayerHub) : multiplayer(multiplayerHub) {
  SetName(u"Hub");
  if (g_gameSession) {
    g_gameSession->Scene()->SetNextId(3);
    g_gameSession->DeletePlayers();
  }
  qzPlayerParameterIds.clear();
  qzWidgetContext context = Context(0.0f);
  menu_ = std::make_unique<qzNewSelectMenu>(&context, multiplayer);
  panels.Push(menu_.get());
  menu_->SetSinglePlayer(false);
  menu_->SetHost(true);
  for (qzConsoleCommand* const* command = ProfileCommands(); *command; ++command) AddCommand(*command);
}

qzSelectScreen::~qzSelectScreen() {
  for (qzConsoleCommand* const* command = ProfileCommands(); *command; ++command) RemoveCommand(*command);
  menu_.reset();
}

void qzSelectScreen::HandleInput() {
  qzWidgetContext context = Context(g_engine ? g_engine->FrameTime() : 0.0f);
  menu_->HandleInput(context);
}

void qzSelectScreen::Update() {
  qzWidgetContext context = Context(g_engine ? g_engine->FrameTime() : 0.0f);
  menu_->Update(context);
}

void qzSelectScreen::Render() {
  qzWidgetContext context = Context(g_engine ? g_engine->FrameTime() : 0.0f);
  menu_->Draw(context);
}

void qzSelectScreen::Enter() {
  if (!multiplayer) {
    menu_->SetSinglePlayer(true);
    menu_->CreateCarSection();
  }
  menu_->Open();
  // Above 1, so the hub covers what is stacked below it at once.
  opacity = 1.5f;
}

// Made for one visit; the engine lets go of it here.
void qzSelectScreen::Removed() { delete this; }
