// Everything the user touches: the start-up defaults, the two control
// panels and their events, the program's keys and the mouse.
#pragma once

#include "app/program_options.h"
#include "framework/dxut/dialog.h"

// Control IDs of the two panels.
enum ControlId {
    IDC_TOGGLEFULLSCREEN = 1,
    IDC_TOGGLEREF = 2,
    IDC_CHANGEDEVICE = 3,
    IDC_VELOCITY_LABEL = 4,
    IDC_VELOCITY = 5,
    IDC_RAIN_RATE = 6,
    IDC_RAIN = 7,
    IDC_HIDE_UI = 8,
};

// The defaults the start-up has not set, and both panels; once, before the
// framework starts.
void initApplication();
// The screensaver's velocity (as its slider would set it) and wind
// (run_modes.h), after initApplication and before the command line's.
void applyScreensaverDefaults();
// The command line's velocity, rain interval, wind and -fps, after initApplication:
// each as its key or slider would set it, panels and trace included.
void applyProgramOptions(const ProgramOptions& options);
void onGuiEvent(UINT event, int controlId, CDXUTControl* control, void* userContext);
void onKeyboard(UINT key, bool keyDown, bool altDown, void* userContext);
void onMouse(bool left, bool right, bool middle, bool side1, bool side2, int wheelDelta, int x,
             int y, void* userContext);

// The velocity in hundredths, into the state and, when the scene exists,
// into its matrix and right-hand side.
void applyVelocity(int hundredths);
// Rain on or off, with the rain-rate slider enabled to match.
void setRainEnabled(bool on);
