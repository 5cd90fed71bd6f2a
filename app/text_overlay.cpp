#include "app/text_overlay.h"

#include "app/app_state.h"
#include "app/key_help.h"
#include "app/trace.h"
#include "platform/d3d9/rasterizer_threads.h"
#include "framework/dxut/dxut.h"
#include "framework/dxut/text_helper.h"
#include "platform/win32/text_encoding.h"

namespace {

constexpr int kLineHeight = 15;

double now() { return DXUTGetGlobalTimer()->GetAbsoluteTime(); }

bool noticeShown() { return !app.notice.empty() && now() < app.noticeUntil; }

// The framework's device line, with the rasteriser's thread note (which ends
// it) on a line of its own, so that neither runs under the panels.
void drawDeviceStats(CDXUTTextHelper& text) {
    const std::wstring line = DXUTGetDeviceStats();
    IDirect3DDevice9* device = DXUTGetD3DDevice();
    const std::wstring note =
        device ? wideFromUtf8(rasterizerThreadsNote(device->rendererName())) : std::wstring();
    const std::wstring ending = L", " + note;
    // The size test must precede the subtraction, which would wrap round for a shorter line. A
    // line that does not end in the note is drawn whole.
    if (note.empty() || line.size() < ending.size() ||
        line.compare(line.size() - ending.size(), ending.size(), ending) != 0) {
        text.DrawTextLine(line.c_str());
        return;
    }
    text.DrawTextLine(line.substr(0, line.size() - ending.size()).c_str());
    text.DrawTextLine(note.c_str());
}

}  // namespace

void showNotice(const std::wstring& text, double seconds) {
    app.notice = text;
    app.noticeUntil = now() + seconds;
    trace("notice %s", oneLine(text).c_str());
}

void renderText() {
    // The help shows whether or not the rest of the overlay does; never over
    // a window handed over by a daemon, whose keys are the daemon's.
    const bool help = app.showHelp && !app.handedOverWindow;
    if (!app.showText && !noticeShown() && !help) return;
    CDXUTTextHelper text(app.font, app.textSprite, kLineHeight);
    const int height = (int)DXUTGetBackBufferSurfaceDesc()->Height;
    text.Begin();
    text.SetInsertionPos(5, 5);
    if (app.showText) {
        text.SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f));
        text.DrawTextLine(DXUTGetFrameStats());
        drawDeviceStats(text);
        text.SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
        text.DrawFormattedTextLine(L"Gridsize %i x %i", app.gridWidth, app.gridHeight);
    }
    if (noticeShown()) {
        text.SetForegroundColor(D3DXCOLOR(1.0f, 0.35f, 0.25f, 1.0f));
        size_t start = 0;
        for (size_t end; (end = app.notice.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            text.DrawTextLine(app.notice.substr(start, end - start).c_str());
        text.DrawTextLine(app.notice.c_str() + start);
    }
    if (help) {
        // The lines end 15 pixels above the bottom, the heading above them.
        const std::vector<std::wstring>& lines = keyHelpLines();
        const int top = height - kLineHeight * ((int)lines.size() + 1);
        text.SetInsertionPos(10, top - kLineHeight);
        text.SetForegroundColor(D3DXCOLOR(1.0f, 0.75f, 0.0f, 1.0f));
        text.DrawTextLine(kKeyHelpHeading);
        text.SetInsertionPos(40, top);
        for (const std::wstring& line : lines) text.DrawTextLine(line.c_str());
    } else if (app.showText && !app.handedOverWindow) {
        text.SetInsertionPos(10, height - 30);
        text.SetForegroundColor(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
        text.DrawTextLine(L"Press F1 for help");
    }
    text.End();
}

void renderPanels(float elapsedTime) {
    if (!app.showControls) return;
    displayPanel.OnRender(elapsedTime);
    simulationPanel.OnRender(elapsedTime);
}
