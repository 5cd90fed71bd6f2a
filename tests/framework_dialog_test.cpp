// Panels: which messages they take, the events they raise and their values,
// events of values set by the program, and the look of control states.
#include <cmath>
#include <vector>

#include "headless_fixture.h"
#include "framework/dxut/dialog.h"

namespace {

// These IDs also select the cast in record() and appear in the expected events; 20, 21 and 99 in
// the tests below must stay free here.
enum { kButton = 1, kSlider = 2, kCheck = 3, kStatic = 4, kDisabled = 5, kHotkeyed = 6 };
// A panel away from the window's origin makes a mix-up of window and panel coordinates show: the
// panel point (50, 20) is sent as (150, 70).
constexpr int kPanelX = 100, kPanelY = 50;

// One call of the panel's callback, with the control's value read at that moment. Equality covers
// all three fields, so comparing two vectors also checks the order and number of events.
struct Event {
    UINT type;
    int id;
    int value;
    bool operator==(const Event& o) const { return type == o.type && id == o.id && value == o.value; }
};

// Google Test finds this through the namespace of Event and uses it to print readable lists when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{event " << e.type << ", id " << e.id << ", value " << e.value << "}";
}

// A dialog with one control for each behaviour under test, and a log of the events it raises. The
// constructor hands the dialog a pointer to this object, so a Panel must stay where it was built:
// a copy's dialog would still log into the first one.
struct Panel {
    CDXUTDialog dialog;
    std::vector<Event> events;

    Panel() {
        dialog.SetLocation(kPanelX, kPanelY);
        dialog.SetSize(170, 200);
        dialog.SetCallback(&Panel::record, this);
        dialog.AddButton(kButton, L"Button", 10, 10, 100, 20);
        CDXUTSlider* slider = nullptr;
        dialog.AddSlider(kSlider, 10, 40, 100, 20, 0, 100, 50, false, &slider);
        slider->SetRange(0, 10);
        // With the range 0 to 10 the value 5 lies at x = 15 + 5 * 9 = 60. The cases that press or
        // drag to x 60 count on this start value.
        slider->SetValue(5);
        dialog.AddCheckBox(kCheck, L"Check", 10, 70, 100, 20);
        dialog.AddStatic(kStatic, L"Static", 10, 100, 100, 20);
        dialog.AddButton(kDisabled, L"Disabled", 10, 130, 100, 20);
        dialog.GetButton(kDisabled)->SetEnabled(false);
        // The last argument makes this the default control, which is why Enter clicks it in the
        // key case as well as K.
        dialog.AddButton(kHotkeyed, L"Hot key K", 10, 160, 100, 20, 'K', true);
    }

    // The casts are unchecked and go by ID alone, so kSlider and kCheck must keep naming a slider
    // and a check box. Buttons log the value 0.
    static void record(UINT type, int id, CDXUTControl* control, void* self) {
        int value = 0;
        if (id == kSlider) value = static_cast<CDXUTSlider*>(control)->GetValue();
        if (id == kCheck) value = static_cast<CDXUTCheckBox*>(control)->GetChecked();
        static_cast<Panel*>(self)->events.push_back({type, id, value});
    }

    // A mouse message at panel coordinates.
    bool mouse(UINT message, int x, int y, WPARAM buttons = 0) {
        // The two coordinates travel as 16-bit halves of lParam. A panel x of -5 becomes 95, left
        // of the panel but still inside the window's positive range.
        return dialog.MsgProc(nullptr, message, buttons, MAKELPARAM(kPanelX + x, kPanelY + y));
    }
};

// One message to send and the answer MsgProc must give to it: true when the panel takes the
// message, false when it leaves it to the program.
struct Step {
    UINT message;
    int x, y;  // panel coordinates, or the key in x for key messages
    bool taken;
};

TEST(Dialog, TakesWhatFallsOnItsControlsAndRaisesTheirEvents) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // The complete list in order; an empty one demands that the steps raise nothing.
        std::vector<Event> events;
    } cases[] = {
        {"click on the button",
         {{WM_LBUTTONDOWN, 50, 20, true}, {WM_LBUTTONUP, 52, 21, true}},
         {{EVENT_BUTTON_CLICKED, kButton, 0}}},
        {"double click counts as a press",
         {{WM_LBUTTONDBLCLK, 50, 20, true}, {WM_LBUTTONUP, 50, 20, true}},
         {{EVENT_BUTTON_CLICKED, kButton, 0}}},
        {"press on the button, release beside it",
         {{WM_LBUTTONDOWN, 50, 20, true}, {WM_MOUSEMOVE, 150, 20, false}, {WM_LBUTTONUP, 150, 20, true}},
         {}},
        {"moves over the held button are taken, beside it not",
         {{WM_LBUTTONDOWN, 50, 20, true}, {WM_MOUSEMOVE, 60, 22, true}, {WM_MOUSEMOVE, -5, 22, false},
          {WM_MOUSEMOVE, 60, 22, true}, {WM_LBUTTONUP, 60, 22, true}},
         {{EVENT_BUTTON_CLICKED, kButton, 0}}},
        {"press off the controls",
         {{WM_LBUTTONDOWN, 150, 5, false}, {WM_MOUSEMOVE, 50, 20, false}, {WM_LBUTTONUP, 50, 20, false}},
         {}},
        {"static texts and disabled controls take nothing",
         {{WM_LBUTTONDOWN, 50, 110, false}, {WM_LBUTTONUP, 50, 110, false},
          {WM_LBUTTONDOWN, 50, 140, false}, {WM_LBUTTONUP, 50, 140, false}},
         {}},
        {"right button",
         {{WM_RBUTTONDOWN, 50, 20, false}, {WM_RBUTTONUP, 50, 20, false}},
         {}},
        // Thumb 10 wide: values 0..10 from x 15 to 105, 9 pixels a step.
        {"slider press at the ends and a drag past the panel",
         {{WM_LBUTTONDOWN, 11, 50, true}, {WM_MOUSEMOVE, 60, 50, true}, {WM_MOUSEMOVE, 400, 300, true},
          {WM_LBUTTONUP, 400, 300, true}},
         {{EVENT_SLIDER_VALUE_CHANGED, kSlider, 0},
          {EVENT_SLIDER_VALUE_CHANGED, kSlider, 5},
          {EVENT_SLIDER_VALUE_CHANGED, kSlider, 10}}},
        {"slider press on its value raises nothing",
         {{WM_LBUTTONDOWN, 60, 50, true}, {WM_LBUTTONUP, 60, 50, true}},
         {}},
        {"slider rounds to the nearest value",
         {{WM_LBUTTONDOWN, 15 + 9 * 7 + 4, 50, true}, {WM_MOUSEMOVE, 15 + 9 * 2 + 5, 50, true},
          {WM_LBUTTONUP, 0, 0, true}},
         {{EVENT_SLIDER_VALUE_CHANGED, kSlider, 7}, {EVENT_SLIDER_VALUE_CHANGED, kSlider, 3}}},
        {"check box clicked twice",
         {{WM_LBUTTONDOWN, 40, 80, true}, {WM_LBUTTONUP, 40, 80, true},
          {WM_LBUTTONDOWN, 40, 80, true}, {WM_LBUTTONUP, 40, 80, true}},
         {{EVENT_CHECKBOX_CHANGED, kCheck, 1}, {EVENT_CHECKBOX_CHANGED, kCheck, 0}}},
        {"hot key and Enter on the default control; repeats and other keys are not taken",
         {{WM_KEYDOWN, 'K', 0, true}, {WM_KEYDOWN, VK_RETURN, 0, true}, {WM_KEYDOWN, 'J', 0, false}},
         {{EVENT_BUTTON_CLICKED, kHotkeyed, 0}, {EVENT_BUTTON_CLICKED, kHotkeyed, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so that a held button, a checked box or a moved slider cannot
        // carry over into the next one.
        Panel panel;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // Key messages bypass mouse(), which would add the panel's position to the key code.
            // The lParam of 1 is a repeat count of one without the repeat bit, so the key counts
            // as newly pressed.
            const bool taken = s.message == WM_KEYDOWN
                                   ? panel.dialog.MsgProc(nullptr, WM_KEYDOWN, (WPARAM)s.x, 1)
                                   : panel.mouse(s.message, s.x, s.y);
            EXPECT_EQ(taken, s.taken) << "step " << i;
        }
        EXPECT_EQ(panel.events, c.events);
    }
}

TEST(Dialog, RepeatedHotKeysAreNotTaken) {
    Panel panel;
    // The same key with the repeat bit clear is taken in the table above, so the refusal here
    // comes from that bit alone.
    EXPECT_FALSE(panel.dialog.MsgProc(nullptr, WM_KEYDOWN, 'K', 1 | KF_REPEAT_BIT));
    EXPECT_TRUE(panel.events.empty());
}

TEST(Dialog, ValuesSetByTheProgramRaiseEventsOnlyWithNonUserEvents) {
    Panel panel;
    CDXUTCheckBox* box = panel.dialog.GetCheckBox(kCheck);
    CDXUTSlider* slider = panel.dialog.GetSlider(kSlider);
    // Both calls change something, the box from off to on and the slider from 5 to 8, so the empty
    // log is due to the flag and not to unchanged values.
    box->SetChecked(true);
    slider->SetValue(8);
    EXPECT_TRUE(panel.events.empty());
    EXPECT_TRUE(box->GetChecked());
    EXPECT_EQ(slider->GetValue(), 8);

    panel.dialog.m_bNonUserEvents = true;
    box->SetChecked(false);
    box->SetChecked(false);  // the same state still raises its event
    slider->SetValue(3);
    slider->SetValue(3);     // an unchanged value does not
    slider->SetValue(99);    // clamped to the range: 10
    panel.dialog.m_bNonUserEvents = false;
    // Five calls give four events: the second SetValue(3) is the one left out. The callback reads
    // the slider itself, so the 10 shows that 99 was clamped before the event was raised.
    const std::vector<Event> expected = {{EVENT_CHECKBOX_CHANGED, kCheck, 0},
                                         {EVENT_CHECKBOX_CHANGED, kCheck, 0},
                                         {EVENT_SLIDER_VALUE_CHANGED, kSlider, 3},
                                         {EVENT_SLIDER_VALUE_CHANGED, kSlider, 10}};
    EXPECT_EQ(panel.events, expected);
}

TEST(Dialog, LookUpsAndRefusals) {
    Panel panel;
    EXPECT_NE(panel.dialog.GetSlider(kSlider), nullptr);
    EXPECT_EQ(panel.dialog.GetSlider(kButton), nullptr) << "an ID of another kind";
    EXPECT_EQ(panel.dialog.GetControl(99), nullptr);
    EXPECT_EQ(panel.dialog.GetControl(kStatic)->GetType(), DXUT_CONTROL_STATIC);
    EXPECT_EQ(panel.dialog.AddButton(kButton, L"again", 0, 0, 10, 10), E_INVALIDARG);
    // The minimum 5 lies above the maximum 1. The ID 20 is unused, so the refusal cannot be
    // mistaken for that of a duplicate ID; the same goes for 21 and the zero height below.
    EXPECT_EQ(panel.dialog.AddSlider(20, 0, 0, 10, 10, 5, 1), E_INVALIDARG);
    EXPECT_EQ(panel.dialog.AddStatic(21, L"flat", 0, 0, 10, 0), E_INVALIDARG);
    EXPECT_EQ(panel.dialog.GetSlider(kSlider)->SetRange(9, 2), E_INVALIDARG);
    // The refused SetRange(9, 2) must leave the earlier range of 0 to 10 untouched.
    int low = 0, high = 0;
    panel.dialog.GetSlider(kSlider)->GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
}

// ---- drawing on the device

class DialogLookTest : public HeadlessDeviceTest {
protected:
    // The back buffer as B, G, R, X bytes, 64 pixels a row.
    std::vector<BYTE> readBack() {
        IDirect3DSurface9* back = nullptr;
        device->GetBackBuffer(0, 0, 0, &back);
        IDirect3DTexture9* staging = nullptr;
        IDirect3DSurface9* stagingSurface = nullptr;
        // GetRenderTargetData needs a system-memory target of the back buffer's size and format.
        // The checks are EXPECT because Google Test's ASSERT macros cannot be used in a function
        // that returns a value.
        EXPECT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr),
                  S_OK);
        staging->GetSurfaceLevel(0, &stagingSurface);
        EXPECT_EQ(device->GetRenderTargetData(back, stagingSurface), S_OK);
        D3DLOCKED_RECT locked;
        staging->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        // The copy has to be made before UnlockRect, after which pBits is no longer valid. Pixel
        // (x, y) starts at byte (y * 64 + x) * 4 of the result.
        std::vector<BYTE> bytes((const BYTE*)locked.pBits, (const BYTE*)locked.pBits + 64 * 64 * 4);
        staging->UnlockRect(0);
        // GetSurfaceLevel and GetBackBuffer each added a reference, so both surfaces are released
        // here along with the texture.
        stagingSurface->Release();
        staging->Release();
        back->Release();
        return bytes;
    }
};

TEST_F(DialogLookTest, EachStateHasItsOwnLookOverThePicture) {
    CDXUTDialogResourceManager resources;
    // The resources go through created and then reset before anything is drawn, the order in which
    // a program's device callbacks run.
    ASSERT_EQ(resources.OnCreateDevice(device), S_OK);
    ASSERT_EQ(resources.OnResetDevice(), S_OK);
    CDXUTDialog dialog;
    dialog.Init(&resources);
    // The buttons are 28 by 12 and do not overlap, so each sampled pixel, 8 to the right of and 6
    // below a button's corner, belongs to one face.
    dialog.AddButton(1, L"", 2, 2, 28, 12);
    dialog.AddButton(2, L"", 34, 2, 28, 12);
    dialog.AddButton(3, L"", 2, 20, 28, 12);
    dialog.GetButton(3)->SetEnabled(false);
    const D3DCOLOR background = D3DCOLOR_XRGB(0, 90, 120);
    auto render = [&] {
        // Clearing before each picture keeps a translucent face from being blended over the one
        // drawn before it.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
        EXPECT_EQ(dialog.OnRender(0.0f), S_OK);
        return readBack();
    };
    // Expected: the face colour blended over the background, in double; the
    // device blends 8-bit colours in float and rounds once, so one step.
    auto expectFace = [&](const std::vector<BYTE>& bytes, int x, int y, ControlLook look) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
        const D3DCOLOR face = palette::faceOf(look);
        // The top byte of a D3DCOLOR is its alpha. At 0 the formula below gives the background and
        // at 1 the face colour itself.
        const double a = (face >> 24) / 255.0;
        // For the pixel (42, 8) this is byte (8 * 64 + 42) * 4 = 2216, its blue; green and red
        // follow, matching shifts of 0, 8 and 16.
        const BYTE* pixel = &bytes[((size_t)y * 64 + x) * 4];
        for (int channel = 0; channel < 3; ++channel) {
            const int shift = 8 * channel;  // blue, green, red
            const double under = (background >> shift) & 0xff, over = (face >> shift) & 0xff;
            EXPECT_NEAR(pixel[channel], under + a * (over - under), 1.0) << "channel " << channel;
        }
        // Returns the colour read from the picture, not the palette's, so the comparison at the
        // end is between looks as they were drawn.
        return D3DCOLOR_XRGB(pixel[2], pixel[1], pixel[0]);
    };

    dialog.MsgProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(40, 5));  // button 2 under the mouse
    std::vector<BYTE> picture = render();
    std::vector<D3DCOLOR> seen = {expectFace(picture, 10, 8, ControlLook::Normal),
                                  expectFace(picture, 42, 8, ControlLook::Hover),
                                  expectFace(picture, 10, 26, ControlLook::Disabled)};
    // Byte 0 of the pixel (2, 8) is its blue. The background has 120 there, so a value above 150
    // means that something brighter was drawn on the edge.
    EXPECT_GT(picture[(8 * 64 + 2) * 4], 150) << "the outline on the button's left edge";

    // No button-up follows, so button 1 is still held when the next picture is drawn.
    dialog.MsgProc(nullptr, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));  // button 1 held
    picture = render();
    seen.push_back(expectFace(picture, 10, 8, ControlLook::Pressed));
    // Compares each pair once; the four colours make six pairs.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " and " << j;

    resources.OnLostDevice();
    // Once the device is lost, drawing must report failure to its caller. The teardown then
    // mirrors the setup: lost first, destroyed after it.
    EXPECT_EQ(dialog.OnRender(0.0f), E_FAIL) << "nothing to draw with while lost";
    resources.OnDestroyDevice();
}

}  // namespace
