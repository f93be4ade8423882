// MLP, the state object behind every screen and mode (menus, loading screen,
// game session, console, the engine itself), and qzConsoleCommand, the named
// commands each MLP offers to the console.
#pragma once

#include <cstdint>
#include <map>

#include "engine/core/wide_string.h"

class MLP;

class qzConsoleCommand {
 public:
  explicit qzConsoleCommand(const qzWideString& name) : name_(name) {}
  virtual ~qzConsoleCommand() = default;
  qzConsoleCommand(const qzConsoleCommand&) = delete;
  qzConsoleCommand& operator=(const qzConsoleCommand&) = delete;

  // The argument text arrives upper-cased, as the console queues it.
  virtual void Execute(const qzWideString& arguments) = 0;

  const qzWideString& Name() const { return name_; }
  MLP* Owner() const { return owner_; }

 private:
  friend class MLP;
  MLP* owner_ = nullptr;
  qzWideString name_;
};

// Flag bits of an MLP, read by the engine's frame step.
enum : uint32_t {
  kMLPOwnInput = 1u << 0,  // the engine skips its input step; the MLP runs it itself
  kMLPUpdateWhenStacked = 1u << 1,
  kMLPKeepOnStack = 1u << 2,  // survives an opaque MLP pushed above it
};

class MLP {
 public:
  // Ordinal order of 16-bit units (char16_t compares unsigned).
  using CommandMap = std::map<qzWideString, qzConsoleCommand*>;

  MLP();
  virtual ~MLP();
  MLP(const MLP&) = delete;
  MLP& operator=(const MLP&) = delete;

  virtual void HandleInput() {}
  virtual void Update() {}
  virtual void Render() {}
  virtual void Enter() {}
  virtual void Leave() {}
  virtual void Removed() {}

  // The first command of a name stays in the map; the owner is set either way.
  void AddCommand(qzConsoleCommand* command);
  void RemoveCommand(qzConsoleCommand* command);
  // Exact, case-sensitive lookup; runs the command when found.
  bool TryCommand(const qzWideString& name, const qzWideString& arguments);

  const CommandMap& Commands() const { return commands_; }
  const qzWideString& Name() const { return name_; }
  void SetName(const qzWideString& name) { name_ = name; }

  float opacity = 0.0f;  // 0 transparent .. 1 opaque; opaque hides the MLPs below
  uint32_t flags = 0;
  float timeInState = 0.0f;

 private:
  CommandMap commands_;
  qzWideString name_;
};

// The argument rule of every on/off console command: "0" off, "1" on, after
// leading blanks; anything else (also nothing) inverts the flag.
bool ParseSwitchArgument(const qzWideString& arguments, bool current);
