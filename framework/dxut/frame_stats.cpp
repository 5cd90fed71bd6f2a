// The framework's statistics lines.
#include <cwchar>

#include "framework/library_names.h"
#include "platform/d3d9/rasterizer_threads.h"
#include "framework/dxut/framework_state.h"
#include "framework/dxut/sdl_window_context.h"
#include "platform/win32/text_encoding.h"

namespace {

const wchar_t* formatName(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8: return L"A8R8G8B8";
        case D3DFMT_X8R8G8B8: return L"X8R8G8B8";
        case D3DFMT_D24S8: return L"D24S8";
        case D3DFMT_R32F: return L"R32F";
        case D3DFMT_A32B32G32R32F: return L"A32B32G32R32F";
        default: return L"unknown";
    }
}

// Tests hardware first, so the pure-device flag shows only together with hardware processing; with
// neither hardware nor mixed set the answer is software.
const wchar_t* vertexProcessingName(DWORD flags) {
    if (flags & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return flags & D3DCREATE_PUREDEVICE ? L"pure hw vp" : L"hw vp";
    if (flags & D3DCREATE_MIXED_VERTEXPROCESSING) return L"mixed vp";
    return L"sw vp";
}

}  // namespace

// Rebuilds the device line from the current settings. createDevice sets softwareReference before
// calling this, because the REF note depends on it.
void updateDeviceStats() {
    FrameworkState& f = framework();
    if (!f.device) {
        f.deviceStats[0] = L'\0';
        return;
    }
    const std::string rendererName = f.device->rendererName();
    const std::string threads = rasterizerThreadsNote(rendererName);
    const std::wstring renderer = wideFromUtf8(threads.empty() ? rendererName : rendererName + ", " + threads);
    const wchar_t* kind = L"HAL";
    const wchar_t* note = L"";
    if (f.settings.DeviceType == D3DDEVTYPE_REF) {
        kind = L"REF";
        note = f.softwareReference ? L", software renderer"
                                   : L", no software renderer here: the HAL driver";
    }
    // The limit counts wide characters, not bytes, hence the division by the element size.
    std::swprintf(f.deviceStats, sizeof f.deviceStats / sizeof f.deviceStats[0],
                  L"%ls (%ls%ls): %ls", kind, vertexProcessingName(f.settings.BehaviorFlags), note,
                  renderer.c_str());
}

// Called once per presented frame; the line changes about once a second.
void updateFrameStats() {
    FrameworkState& f = framework();
    const double now = f.timer.GetAbsoluteTime();
    // The first frame opens the first second; the frames after it fill it.
    if (f.statsSince == 0) f.statsSince = now;
    else ++f.statsFrames;
    const double span = now - f.statsSince;
    // The first call finds an empty line and writes one at once, with 0.00 fps because no time has
    // passed. After that the text stays until a full second is over.
    if (span < 1.0 && f.frameStats[0] != L'\0') return;
    // With the second opened at 5.0 and the 60th frame after it at 6.0, this gives 60 / 1.0 = 60
    // fps.
    const double fps = span > 0 ? f.statsFrames / span : 0.0;
    const D3DPRESENT_PARAMETERS& pp = f.settings.pp;
    std::swprintf(f.frameStats, sizeof f.frameStats / sizeof f.frameStats[0],
                  L"%.2f fps (%u x %u), %ls (%ls), vsync %ls", fps, pp.BackBufferWidth,
                  pp.BackBufferHeight, formatName(pp.BackBufferFormat),
                  pp.EnableAutoDepthStencil ? formatName(pp.AutoDepthStencilFormat) : L"no depth",
                  pp.PresentationInterval ? L"on" : L"off");
    // The early first line must not restart the count, or the frames of the opening second would
    // be lost.
    if (span >= 1.0) {
        f.statsSince = now;
        f.statsFrames = 0;
    }
}
