/*
 * Turns panel events, keys and mouse messages into changes of the shared application state, and
 * fills that state and both panels at start-up. Velocity and rain interval are held twice, in the
 * state and as a slider position: a key changes the state and then moves the slider, while a
 * slider event changes only the state. A new velocity also goes to the scene at once; the rain and
 * display switches are just stored. initApplication must run before the option and default
 * setters, since these look up sliders it adds.
 */
#include "app/controls.h"

#include "app/app_state.h"
#include "app/device_callbacks.h"
#include "app/run_modes.h"
#include "app/trace.h"
#include "framework/dxut/dxut.h"

namespace {

// The two factors undo each other only roughly, because velocityKeyUpdate cuts the result to whole
// hundredths: LEFT at 0.50 gives 0.4545 and keeps 0.45, and RIGHT from there gives 0.495 and keeps
// 0.49.
constexpr float kVelocityDown = 0.90909088f;
constexpr float kVelocityUp = 1.1f;
constexpr int kMinRainInterval = 1, kMaxRainInterval = 100;

void traceRain() {
    trace("rain %s interval %d slider %d", app.rain.rainEnabled ? "on" : "off",
          app.rain.rainInterval, simulationPanel.GetSlider(IDC_RAIN_RATE)->GetValue());
}

void traceFlag(const char* name, bool value) { trace("%s %d", name, value ? 1 : 0); }

void traceVelocity() {
    trace("velocity %.2f slider %d", app.velocity,
          simulationPanel.GetSlider(IDC_VELOCITY)->GetValue());
}

// The velocity in whole hundredths, the slider to match (no event).
void setVelocity(int hundredths) {
    applyVelocity(hundredths);
    simulationPanel.GetSlider(IDC_VELOCITY)->SetValue(hundredths);
    traceVelocity();
}

// Velocity after LEFT or RIGHT.
void velocityKeyUpdate() { setVelocity((int)(app.velocity * 100.0f)); }

// The slider runs against the interval: 1 becomes 100, 10 becomes 10 and 30 becomes 3. The
// interval must be at least 1, as it is the divisor; the keys and the option parser both keep it
// from 1 to 100.
void setRainInterval(int interval) {
    app.rain.rainInterval = interval;
    simulationPanel.GetSlider(IDC_RAIN_RATE)->SetValue(100 / interval);
    traceRain();
}

// A grid side halved (rounding toward zero) or doubled, then the scene rebuilt.
void changeGridSide(int* steps, bool doubled) {
    *steps += doubled ? 1 : -1;
    // The sides are worked out from the start size, the back buffer and the step counters, not
    // from the present sides. If the rebuild below fails, recreateDeviceObjects puts back the
    // counters together with the sides.
    gridForScreen(app.startGridSize, app.backBufferWidth, app.backBufferHeight, app.gridStepsX,
                  app.gridStepsY, &app.gridWidth, &app.gridHeight);
    trace("grid %dx%d", app.gridWidth, app.gridHeight);
    recreateDeviceObjects();
}

}  // namespace

// rainEnabled is read here but not set, so the start-up has to decide it first; the check box and
// the rate slider then open in the matching state.
void initApplication() {
    app.gridWidth = app.startGridSize;
    app.gridHeight = app.startGridSize;
    app.wireframe = false;
    app.mouseX = app.mouseY = 0.0f;
    app.mouseButtonDown = false;
    app.inputTakenByControls = false;
    // Velocity and rain interval have to be set before the panels are filled below, because the
    // sliders take their first positions from them: 0.3 becomes 30, and an interval of 10 becomes
    // 100 / 10 = 10.
    app.velocity = 0.3f;
    app.damping = kDefaultDamping;
    app.rain.rainCountdown = 0;
    app.rain.rainInterval = 10;
    app.benchmarkRequested = false;

    settingsDialog.Init(&dialogResourceManager);
    displayPanel.Init(&dialogResourceManager);
    simulationPanel.Init(&dialogResourceManager);

    displayPanel.SetCallback(onGuiEvent);
    displayPanel.AddButton(IDC_TOGGLEFULLSCREEN, L"Toggle full screen", 35, 10, 125, 22);
    displayPanel.AddButton(IDC_TOGGLEREF, L"Toggle REF (F3)", 35, 34, 125, 22);
    displayPanel.AddButton(IDC_CHANGEDEVICE, L"Change device (F2)", 35, 58, 125, 22);
    displayPanel.AddButton(IDC_HIDE_UI, L"Hide UI (u)", 35, 82, 125, 22);

    simulationPanel.SetCallback(onGuiEvent);
    CDXUTStatic* label = nullptr;
    simulationPanel.AddStatic(IDC_VELOCITY_LABEL, L"Velocity", 50, 26, 100, 22, false, &label);
    label->SetTextFormat(DT_LEFT | DT_TOP | DT_WORDBREAK);
    CDXUTSlider* velocity = nullptr;
    simulationPanel.AddSlider(IDC_VELOCITY, 50, 50, 100, 22, 0, 100, 50, false, &velocity);
    velocity->SetRange(10, 100);
    velocity->SetValue((int)(app.velocity * 100.0f));
    simulationPanel.AddCheckBox(IDC_RAIN, L"Rain", 50, 100, 125, 22, app.rain.rainEnabled);
    CDXUTSlider* rainRate = nullptr;
    simulationPanel.AddSlider(IDC_RAIN_RATE, 50, 124, 100, 22, 0, 100, 50, false, &rainRate);
    // Starting at 1 keeps the slider's value usable as the divisor in onGuiEvent.
    rainRate->SetRange(1, 100);
    rainRate->SetEnabled(app.rain.rainEnabled);
    rainRate->SetValue(100 / app.rain.rainInterval);
}

void applyScreensaverDefaults() {
    setVelocity(kScreensaverVelocityHundredths);
    app.wind = kScreensaverWind;
}

void applyProgramOptions(const ProgramOptions& options) {
    if (options.velocityHundredths) setVelocity(*options.velocityHundredths);
    if (options.wind) app.wind = *options.wind;
    if (options.rainInterval) setRainInterval(*options.rainInterval);
    if (options.damping) {
        app.damping = *options.damping;
        app.scene.setDamping(app.damping);  // nothing to change while the scene does not exist
    }
    if (options.layout) app.layout = *options.layout;
    if (options.showFrameStats) {
        app.showText = true;
        traceFlag("showText", app.showText);
    }
    if (options.wireframe) {
        app.wireframe = true;
        traceFlag("wireframe", app.wireframe);
    }
    if (options.geometry.width) trace("geometry %dx%d", *options.geometry.width, *options.geometry.height);
    // 0 stands for no minimum and leaves the framework's frame time alone; 20000 becomes 0.02
    // seconds.
    if (options.frameDelayMicroseconds) {
        DXUTSetMinimumFrameTime(options.frameDelayMicroseconds * 1e-6);
        trace("delay %d", options.frameDelayMicroseconds);
    }
}

// Leaves the slider alone, so the slider's own event can call it; setVelocity adds the slider's
// move for the other callers.
void applyVelocity(int hundredths) {
    app.velocity = (float)hundredths * 0.01f;
    // Nothing to change while the scene does not exist; an upload that fails
    // keeps the old speed, and the next change tries again.
    (void)app.scene.setVelocity(app.velocity);
}

void setRainEnabled(bool on) {
    app.rain.rainEnabled = on;
    simulationPanel.GetSlider(IDC_RAIN_RATE)->SetEnabled(on);
    traceRain();
}

void onGuiEvent(UINT, int controlId, CDXUTControl*, void*) {
    switch (controlId) {
        case IDC_TOGGLEFULLSCREEN: DXUTToggleFullScreen(); break;
        case IDC_TOGGLEREF: DXUTToggleREF(); break;
        case IDC_CHANGEDEVICE: settingsDialog.SetActive(!settingsDialog.IsActive()); break;
        case IDC_VELOCITY:
            applyVelocity(simulationPanel.GetSlider(IDC_VELOCITY)->GetValue());
            traceVelocity();
            break;
        case IDC_RAIN_RATE:
            // Whole-number division makes the scale coarse at the fast end: 1 gives 100 frames, 30
            // gives 3, 50 gives 2 and everything from 51 to 100 gives 1.
            app.rain.rainInterval = 100 / simulationPanel.GetSlider(IDC_RAIN_RATE)->GetValue();
            traceRain();
            break;
        case IDC_RAIN: setRainEnabled(simulationPanel.GetCheckBox(IDC_RAIN)->GetChecked()); break;
        case IDC_HIDE_UI:
            app.showControls = !app.showControls;
            traceFlag("showControls", app.showControls);
            break;
        default: break;
    }
}

void onKeyboard(UINT key, bool keyDown, bool altDown, void*) {
    // Lets through only presses from VK_SPACE (0x20) to VK_F1 (0x70), so releases and the keys
    // from F2 onward end here.
    if (!keyDown || key < 0x20 || key > 0x70) return;
    switch (key) {
        case VK_SPACE:
            // As if the check box were clicked: its event switches the rain.
            simulationPanel.m_bNonUserEvents = true;
            // With the flag raised, SetChecked sends IDC_RAIN to onGuiEvent, which calls
            // setRainEnabled, so box, state and slider change together. Lowering the flag keeps
            // later slider moves from code silent.
            simulationPanel.GetCheckBox(IDC_RAIN)->SetChecked(!app.rain.rainEnabled);
            simulationPanel.m_bNonUserEvents = false;
            break;
        case VK_LEFT: {
            const float v = app.velocity * kVelocityDown;
            app.velocity = v > 0.1f ? v : 0.1f;
            velocityKeyUpdate();
            break;
        }
        case VK_RIGHT: {
            const float v = app.velocity * kVelocityUp;
            app.velocity = v < 1.0f ? v : 1.0f;
            velocityKeyUpdate();
            break;
        }
        case VK_UP:
            setRainInterval(app.rain.rainInterval - 1 < kMinRainInterval ? kMinRainInterval
                                                                          : app.rain.rainInterval - 1);
            break;
        case VK_DOWN:
            setRainInterval(app.rain.rainInterval + 1 > kMaxRainInterval ? kMaxRainInterval
                                                                          : app.rain.rainInterval + 1);
            break;
        case 'P':
            app.benchmarkRequested = true;
            traceFlag("benchmarkRequested", true);
            break;
        case 'T':
            app.showText = !app.showText;
            traceFlag("showText", app.showText);
            break;
        case 'U':
            app.showControls = !app.showControls;
            traceFlag("showControls", app.showControls);
            break;
        case 'W':
            app.wireframe = !app.wireframe;
            traceFlag("wireframe", app.wireframe);
            break;
        case 'X': changeGridSide(&app.gridStepsX, altDown); break;
        case 'Y': changeGridSide(&app.gridStepsY, altDown); break;
        case VK_F1:
            app.showHelp = !app.showHelp;
            traceFlag("showHelp", app.showHelp);
            break;
        default: break;
    }
}

void onMouse(bool left, bool right, bool, bool, bool, int, int x, int y, void*) {
    // Before the first reset the back buffer's size is not known yet.
    if (app.backBufferWidth > 0 && app.backBufferHeight > 0) {
        app.mouseX = (float)x / (float)app.backBufferWidth;
        app.mouseY = (float)y / (float)app.backBufferHeight;
    }
    // Every message while it is held keeps the water flat (a clear that
    // fails is tried again with the next one).
    if (right) (void)app.scene.flatten();
    if (left != app.mouseButtonDown) trace("mouse %s %.3f %.3f", left ? "down" : "up", app.mouseX, app.mouseY);
    if (left && !app.mouseButtonDown) {
        // The panels see the press after this; handleMessage withdraws it
        // when one of them takes it.
        app.pressPending = true;
        // The place is taken on the change from up to down, so moving the held mouse does not
        // shift the pending drop.
        app.pressX = app.mouseX;
        app.pressY = app.mouseY;
    }
    // Stays last: the tests above compare the new button state with the one from the previous
    // message.
    app.mouseButtonDown = left;
}
