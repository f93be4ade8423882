// The Controls page and the controller profiles: at start-up the stored
// profiles are matched to the attached joysticks (new models get a profile
// of their own); the page shows the selected profile's bindings, its two
// joystick options and the choice of controller.
#pragma once

#include <cstdint>
#include <vector>

class qzMenuScreen;

// Matches the profiles to the attached joysticks and builds the controller
// list (the keyboard, then each readable joystick whose model no earlier pad
// has claimed). Returns the list position to select: that of the stored
// profile's controller, or the keyboard's (0) when the stored profile's or
// an earlier profile's device is missing.
int32_t MatchControllerProfiles();
qzMenuScreen* BuildControlsPage();
// The controller row takes the current controller list.
void RefreshControllerRow();
// The rows are about to be deleted.
void ForgetControlsRows();

// Selects the controller at that list position: its profile becomes current
// (the edits of the one left are kept), the settings are saved, and the
// bindings and joystick options show the profile.
void ApplyControllerSelection(int32_t position);
// Copies the bindings and the joystick options into the current profile.
void StoreCurrentProfile();

// Each list position's device number: 0 the keyboard, j + 1 joystick j.
const std::vector<int32_t>& ControllerDevices();
