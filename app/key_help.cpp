/*
 * Holds the heading and the lines of the key help; the list is built on the first call and the
 * same one is handed out by reference after that.
 */
#include "app/key_help.h"

const wchar_t kKeyHelpHeading[] = L"Controls (F1 to hide):";

// The texts are plain strings, so a key changed in onKeyboard needs its line changed here.
const std::vector<std::wstring>& keyHelpLines() {
    static const std::vector<std::wstring> lines = {
        L"Toggle UI Display: u",
        L"Toggle Text Display: t",
        L"Toggle Help: F1",
        L"Toggle Rain: SPACE",
        L"Wave Speed: LEFT / RIGHT",
        L"Rain Rate: UP / DOWN",
        L"Halve Grid Width / Height: X / Y",
        L"Double Grid Width / Height: Alt+X / Alt+Y",
        L"Toggle Wireframe: w",
        L"Timing Benchmark: p",
        L"Drop Water: left button",
        L"Calm Water: right button",
        L"Framework: Alt+Enter full screen, F3 reference device,",
        L"Pause clock, F2 close device settings, F8 wireframe",
        L"Quit: ESC",
    };
    return lines;
}
