// The program's one record of application state, shared by the start-up, the
// device callbacks, the controls and the water scene, and the framework
// objects the program holds for the whole process.
#pragma once

#include <string>

#include "framework/d3dx9/d3dx9font.h"
#include "framework/d3dx9/d3dx9sprite.h"
#include "framework/dxut/dialog.h"
#include "framework/dxut/model_viewer_camera.h"
#include "framework/dxut/settings_dialog.h"
#include "scene/water_scene.h"

struct AppState {
    // run mode and start-up
    bool startWindowed = true;
    int startGridSize = 512;
    bool screensaverMode = false;
    // Drawing into a window handed over (a daemon's): its keys are the
    // owner's, so the overlay offers none.
    bool handedOverWindow = false;
    // The grid follows the water's shape on the screen (startGridSize cells
    // along its longer side), rebuilt with every resize, each side then
    // doubled or halved by the steps the keys X and Y took (gridForScreen).
    int gridStepsX = 0, gridStepsY = 0;

    // display switches
    bool showControls = true;
    bool showText = false;
    bool showHelp = false;
    bool wireframe = false;
    bool benchmarkRequested = false;
    bool benchmarkAnnounced = false;  // the frame that says it runs has been drawn

    // the simulation's settings; they survive every device reset
    int gridWidth = 0, gridHeight = 0;
    float velocity = 0.0f;
    float damping = 0.0f;
    float wind = 0.0f;  // the wind's strength (scene/wind.h); none in the demo
    int layout = kDefaultLayout;  // grid cells per texel of the water's vectors
    Rain rain;

    // input, written by the message handlers and read by the next frame
    bool inputTakenByControls = false;
    bool mouseButtonDown = false;
    float mouseX = 0.0f, mouseY = 0.0f;
    // A left press over the water not yet dropped by a frame, and where it
    // was: a click released before the next frame still makes its drop.
    bool pressPending = false;
    float pressX = 0.0f, pressY = 0.0f;

    // the device and what the program made on it
    int backBufferWidth = 0, backBufferHeight = 0;
    ID3DXFont* font = nullptr;
    ID3DXSprite* textSprite = nullptr;
    IDirect3DDevice9* savedDevice = nullptr;
    const D3DSURFACE_DESC* savedBackBufferDesc = nullptr;
    WaterScene scene;  // ready between a successful reset and the next loss
    int builtGridWidth = 0, builtGridHeight = 0;  // the grid of the last scene built
    int builtGridStepsX = 0, builtGridStepsY = 0;  // and its steps
    std::wstring gridProblem;  // why the last reset refused the grid, if it did
    bool gridRefusedAtStart = false;  // the program ends before any scene is built
    int framesSinceReset = 0;

    // a message shown in the overlay area for a few seconds (a rebuild that
    // failed), and until when
    std::wstring notice;
    double noticeUntil = 0;
};

extern AppState app;

// The framework objects, one each for the process.
extern CDXUTDialogResourceManager dialogResourceManager;
extern CD3DSettingsDlg settingsDialog;
extern CDXUTDialog displayPanel;
extern CDXUTDialog simulationPanel;
extern CModelViewerCamera camera;
