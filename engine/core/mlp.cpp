#include "engine/core/mlp.h"

MLP::MLP() : name_(u"Unknown MLP") {}

// The commands are not the map's: they may be gone already and are left alone.
MLP::~MLP() { name_ = u"Destroyed MLP"; }

void MLP::AddCommand(qzConsoleCommand* command) {
  commands_.emplace(command->name_, command);
  command->owner_ = this;
}

void MLP::RemoveCommand(qzConsoleCommand* command) {
  // Only the command's own entry goes: a second command of the same name was
  // never in the map, and removing it must not take the first one out.
  auto it = commands_.find(command->name_);
  if (it != commands_.end() && it->second == command) commands_.erase(it);
  command->owner_ = nullptr;
}

bool MLP::TryCommand(const qzWideString& name, const qzWideString& arguments) {
  auto it = commands_.find(name);
  if (it == commands_.end()) return false;
  it->second->Execute(arguments);
  return true;
}

bool ParseSwitchArgument(const qzWideString& arguments, bool current) {
  size_t i = 0;
  while (i < arguments.size() && arguments[i] == u' ') ++i;
  if (i < arguments.size()) {
    if (arguments[i] == u'0') return false;
    if (arguments[i] == u'1') return true;
  }
  return !current;
}
