// The framework's command-line switches, its SDL-to-window-message
// translation, the format answers of the object that describes devices, and
// its timer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <thread>

#include "framework/dxut/direct3d9.h"
#include "framework/dxut/dxut_timer.h"
#include "framework/dxut/framework_switches.h"
#include "framework/dxut/window_messages.h"

namespace {

// Checks four separate pieces: the parser that fills a switch structure from command-line tokens,
// the translator from SDL events to window messages, the object that answers capability and format
// queries, and the timer. Events are built by hand and passed straight to the translator, so no
// window is needed. Tables of cases drive the error, key, mouse and format tests, with
// SCOPED_TRACE identifying the failing row. Row order matters in the mouse test, because the
// translator remembers held buttons and the pointer position between events.
TEST(FrameworkSwitches, ReadsEveryForm) {
    FrameworkSwitches s;
    std::string error;
    // Slash and dash both introduce a switch, letter case is ignored, and values follow a colon.
    // The bare "256" and the unknown -nosuchswitch must be passed over without making the parse
    // fail.
    ASSERT_TRUE(parseFrameworkSwitches({"/s", "256", "-WIDTH:800", "-Height:600", "-windowed",
                                        "-forceREF", "-startx:-20", "-starty:7",
                                        "-quitafterframe:3", "-constantframetime",
                                        "-noerrormsgboxes", "-forceswvp", "-adapter:0",
                                        "-nosuchswitch:zz", "-automation"},
                                       &s, &error))
        << error;
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_EQ(s.windowed, true);
    EXPECT_EQ(s.deviceType, DeviceTypeSwitch::ForceRef);
    EXPECT_EQ(s.startX, -20);
    EXPECT_EQ(s.startY, 7);
    EXPECT_EQ(s.quitAfterFrame, 3);
    // Without a value, -constantframetime falls back to 0.0333 seconds. The optional is asserted
    // first because the next line dereferences it.
    ASSERT_TRUE(s.constantFrameTime.has_value());
    EXPECT_DOUBLE_EQ(*s.constantFrameTime, 0.0333);
    EXPECT_TRUE(s.noErrorMessageBoxes);
    EXPECT_TRUE(s.automation);
    EXPECT_EQ(s.vertexProcessing, VertexProcessingSwitch::Software);
    EXPECT_EQ(s.adapter, 0);
}

TEST(FrameworkSwitches, LaterSwitchWinsOverAContradiction) {
    FrameworkSwitches s;
    std::string error;
    // Device types arrive as HAL, reference, HAL, so a parser that kept the first or the most
    // special choice would be told apart from one that keeps the last.
    ASSERT_TRUE(parseFrameworkSwitches({"-windowed", "-fullscreen", "-forcehal", "-forceref",
                                        "-forcehal", "-forcehwvp", "-forcepurehwvp",
                                        "-constantframetime:0.5"},
                                       &s, &error));
    EXPECT_EQ(s.windowed, false);
    EXPECT_EQ(s.deviceType, DeviceTypeSwitch::ForceHal);
    EXPECT_EQ(s.vertexProcessing, VertexProcessingSwitch::PureHardware);
    EXPECT_DOUBLE_EQ(*s.constantFrameTime, 0.5);
}

TEST(FrameworkSwitches, MalformedValuesAreClearErrors) {
    // The rows cover text in place of a number, missing values, values below the minimum, trailing
    // characters, a number too large for a 32-bit int, and a value given to a switch that takes
    // none.
    struct Case {
        const char* token;
        const char* mentioned;  // the error names the switch and the fault
    } cases[] = {
        {"-width:wide", "'wide'"},       {"-width", "needs a value"},
        {"-height:0", "at least 1"},     {"-quitafterframe:0", "at least 1"},
        {"-quitafterframe:3x", "'3x'"},  {"-adapter:-1", "at least 0"},
        {"-startx:", "needs a value"},   {"-width:99999999999", "'99999999999'"},
        {"-windowed:yes", "no value"},   {"-constantframetime:0", "positive"},
        {"-constantframetime:fast", "'fast'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        FrameworkSwitches s;
        std::string error;
        // The valid -windowed in front shows that one bad token fails the whole parse, whatever
        // was accepted before it.
        EXPECT_FALSE(parseFrameworkSwitches({"-windowed", c.token}, &s, &error));
        std::string name = c.token;
        // Cuts "-width:wide" down to "-width". For a token without a colon, find returns npos and
        // substr keeps all of it.
        name = name.substr(0, name.find(':'));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentioned), std::string::npos) << error;
    }
}

TEST(FrameworkSwitches, SwitchesAfterAMalformedOneStillCount) {
    FrameworkSwitches s;
    std::string error;
    // Two faulty switches come first, so the parser has to remember the first error, go on
    // reading, and still return false at the end.
    EXPECT_FALSE(parseFrameworkSwitches({"-width:wide", "-height:0", "-noerrormsgboxes", "-windowed"},
                                        &s, &error));
    EXPECT_NE(error.find("-width"), std::string::npos) << "the first fault is reported: " << error;
    // A caller that reports the error can therefore still honour -noerrormsgboxes, even where it
    // follows the fault.
    EXPECT_TRUE(s.noErrorMessageBoxes);
    EXPECT_TRUE(s.windowed.value_or(false));
    // A rejected value leaves its optional empty, not set to zero or to a partly read number.
    EXPECT_FALSE(s.width.has_value());
}

// ---- window messages

SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat = 0) {
    // Value initialisation zeroes the event, so fields not set here have a defined value.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

TEST(WindowMessages, KeysBecomeVirtualKeysWithAltAndRepeatBits) {
    // The key is a virtual-key code, not a character, so x gives 'X' with or without Shift. Alt
    // turns the message into its SYS form; F10 does so by itself, with the Alt bit clear. Key-up
    // rows expect the repeat bit although the SDL event has repeat 0, because in Windows that bit
    // means the key was down before the message.
    struct Case {
        SDL_Event event;
        UINT message;
        WPARAM key;
        bool alt, repeat, up;
    } cases[] = {
        {keyEvent(SDL_KEYDOWN, SDLK_x, KMOD_NONE), WM_KEYDOWN, 'X', false, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_x, KMOD_LSHIFT), WM_KEYDOWN, 'X', false, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_x, KMOD_LALT), WM_SYSKEYDOWN, 'X', true, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT), WM_SYSKEYDOWN, VK_RETURN, true, false, false},
        {keyEvent(SDL_KEYUP, SDLK_RETURN, KMOD_LALT), WM_SYSKEYUP, VK_RETURN, true, true, true},
        {keyEvent(SDL_KEYDOWN, SDLK_LEFT, KMOD_NONE, 1), WM_KEYDOWN, VK_LEFT, false, true, false},
        {keyEvent(SDL_KEYUP, SDLK_ESCAPE, KMOD_NONE), WM_KEYUP, VK_ESCAPE, false, true, true},
        {keyEvent(SDL_KEYDOWN, SDLK_F1, KMOD_NONE), WM_KEYDOWN, VK_F1, false, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_F8, KMOD_NONE), WM_KEYDOWN, VK_F8, false, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_F10, KMOD_NONE), WM_SYSKEYDOWN, VK_F10, false, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_PAUSE, KMOD_NONE), WM_KEYDOWN, VK_PAUSE, false, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE), WM_KEYDOWN, VK_SPACE, false, false, false},
        {keyEvent(SDL_KEYDOWN, SDLK_7, KMOD_NONE), WM_KEYDOWN, '7', false, false, false},
    };
    MessageTranslator translator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        WindowMessage m;
        ASSERT_TRUE(translator.translate(c.event, &m));
        EXPECT_EQ(m.message, c.message);
        EXPECT_EQ(m.wParam, c.key);
        EXPECT_EQ((m.lParam & KF_ALTDOWN_BIT) != 0, c.alt);
        EXPECT_EQ((m.lParam & KF_REPEAT_BIT) != 0, c.repeat);
        EXPECT_EQ((m.lParam & KF_UP_BIT) != 0, c.up);
    }
    WindowMessage m;
    EXPECT_FALSE(translator.translate(keyEvent(SDL_KEYDOWN, SDLK_APPLICATION, KMOD_NONE), &m))
        << "a key without a virtual-key code gives no message";
}

TEST(WindowMessages, MouseMessagesCarryTheButtonsHeldAfterThem) {
    // One translator serves all steps, since the button mask builds up from earlier events.
    MessageTranslator translator;
    auto button = [](Uint32 type, Uint8 which, int x, int y, Uint8 clicks = 1) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = clicks;
        return e;
    };
    SDL_Event move{};
    // The negative x checks that coordinates stay signed when packed into 16-bit halves: -5 is
    // stored as 0xFFFB and has to come back as -5.
    move.type = SDL_MOUSEMOTION;
    move.motion.x = -5;
    move.motion.y = 700;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    // The mask describes the state after the event: a press includes its own button and a release
    // leaves it out. Releasing left while right is held therefore gives MK_RBUTTON alone. The
    // wheel event sets no position, so its row expects the 8, 9 of the click before it.
    struct Step {
        SDL_Event event;
        UINT message;
        WPARAM buttons;
        int x, y;
    } steps[] = {
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), WM_LBUTTONDOWN, MK_LBUTTON, 10, 20},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 11, 21), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 11, 21},
        {move, WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, -5, 700},
        {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -5, 700), WM_LBUTTONUP, MK_RBUTTON, -5, 700},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 3, 4), WM_XBUTTONDOWN, MK_RBUTTON | MK_XBUTTON2, 3, 4},
        {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 3, 4), WM_XBUTTONUP, MK_RBUTTON, 3, 4},
        {button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 3, 4), WM_RBUTTONUP, 0, 3, 4},
        {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 8, 9, 2), WM_LBUTTONDBLCLK, MK_LBUTTON, 8, 9},
        {wheel, WM_MOUSEWHEEL, MK_LBUTTON, 8, 9},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        WindowMessage m;
        ASSERT_TRUE(translator.translate(s.event, &m));
        EXPECT_EQ(m.message, s.message);
        // The low word holds the key state; the high word carries the wheel delta or the X button
        // number. Shift and Control are masked out so that they cannot affect the comparison.
        EXPECT_EQ(GET_KEYSTATE_WPARAM(m.wParam) & ~(MK_SHIFT | MK_CONTROL), s.buttons);
        EXPECT_EQ(GET_X_LPARAM(m.lParam), s.x);
        EXPECT_EQ(GET_Y_LPARAM(m.lParam), s.y);
        if (s.message == WM_MOUSEWHEEL) {
            // Two notches towards the user: -2 * 120 = -240.
            EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wParam), -2 * WHEEL_DELTA);
        }
        if (s.message == WM_XBUTTONDOWN) {
            EXPECT_EQ(GET_XBUTTON_WPARAM(m.wParam), XBUTTON2);
        }
    }
}

// ---- the object that describes devices

TEST(Direct3DObject, OffersTheFormatsOfTheLayer) {
    IDirect3D9 d3d;
    D3DCAPS9 caps;
    EXPECT_EQ(d3d.GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE)
        << "no caps before the driver is known";
    // Capabilities become available from here on, and the 4096 passed in comes back as the maximum
    // texture width.
    d3d.noteDriverLimits(4096);
    ASSERT_EQ(d3d.GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), S_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    // The version macro puts the major number above the minor one, so a plain numeric comparison
    // orders versions correctly.
    EXPECT_GE(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
    EXPECT_EQ(d3d.GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);

    // Two failures are kept apart: NOTAVAILABLE for a well-formed question about an unsupported
    // combination, INVALIDCALL for a device type or adapter that is not accepted at all.
    struct Case {
        D3DDEVTYPE type;
        DWORD usage;
        D3DRESOURCETYPE resource;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {D3DDEVTYPE_HAL, 0, D3DRTYPE_TEXTURE, D3DFMT_R32F, S_OK},
        {D3DDEVTYPE_REF, 0, D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F, S_OK},
        {D3DDEVTYPE_HAL, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, S_OK},
        {D3DDEVTYPE_HAL, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, S_OK},
        {D3DDEVTYPE_HAL, 0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, S_OK},
        {D3DDEVTYPE_HAL, 0, D3DRTYPE_CUBETEXTURE, D3DFMT_X8R8G8B8, S_OK},
        {D3DDEVTYPE_HAL, D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, S_OK},
        {D3DDEVTYPE_HAL, 0, D3DRTYPE_TEXTURE, D3DFMT_D24S8, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, 0, D3DRTYPE_TEXTURE, D3DFMT_UNKNOWN, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_HAL, 0, D3DRTYPE_VERTEXBUFFER, D3DFMT_R32F, D3DERR_NOTAVAILABLE},
        {D3DDEVTYPE_SW, 0, D3DRTYPE_TEXTURE, D3DFMT_R32F, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(d3d.CheckDeviceFormat(0, c.type, D3DFMT_X8R8G8B8, c.usage, c.resource, c.format),
                  c.expected);
    }
    EXPECT_EQ(d3d.CheckDeviceFormat(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R32F),
              D3DERR_INVALIDCALL);
}

// ---- the timer

TEST(FrameworkTimer, StoppedTimeStandsStillAndResumesWithoutAJump) {
    CDXUTTimer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    timer.Stop();
    const double stopped = timer.GetTime();
    // The timer runs from construction. The bound is 1 ms below the sleep to leave room for clock
    // granularity.
    EXPECT_GE(stopped, 0.019);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_DOUBLE_EQ(timer.GetTime(), stopped);
    // Advance moves a stopped timer by exactly the given step, without starting it.
    timer.Advance(0.5);
    EXPECT_DOUBLE_EQ(timer.GetTime(), stopped + 0.5);
    timer.Start();
    // Counting the 30 ms sleep would make this difference at least 0.03, above the limit of 0.02.
    EXPECT_LT(timer.GetTime() - (stopped + 0.5), 0.02) << "the stopped stretch is not counted";
    EXPECT_GT(timer.GetAbsoluteTime(), 0.0);
}

}  // namespace
