/*
 * Edits a working copy of the device choices and mirrors it to the controls. SetActive(true) loads
 * the copy from the present settings through refresh; control events pass through onEvent to
 * handle, which changes the copy and has showChoices set the controls from it. The device settings
 * stay as they are until OK runs apply, so Cancel only has to close the dialog. Init must come
 * before OnCreateDevice and OnRender, which both fail without a manager.
 */
#include "framework/dxut/settings_dialog.h"

#include <algorithm>
#include <cstdlib>

#include "framework/dxut/framework_state.h"

namespace {

// These ids link the controls built in the constructor to the cases in handle. The static texts
// have no case there and end in its default.
enum SettingsControl {
    kTitle = 1,
    kTypeLabel,
    kHal,
    kRef,
    kDisplayLabel,
    kWindowed,
    kFullScreen,
    kResolutionLabel,
    kSmaller,
    kResolution,
    kLarger,
    kVsync,
    kKeys,
    kOk,
    kCancel,
};

constexpr int kWidth = 360, kHeight = 300;
constexpr DWORD kLabelFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

}  // namespace

CD3DSettingsDlg::CD3DSettingsDlg() {
    CDXUTDialog& d = dialog_;
    d.SetSize(kWidth, kHeight);
    d.SetBackgroundColor(D3DCOLOR_ARGB(255, 14, 26, 44));
    // onEvent is static, so this travels along as the user pointer and comes back as self.
    d.SetCallback(&CD3DSettingsDlg::onEvent, this);
    d.AddStatic(kTitle, L"Device settings", 10, 10, kWidth - 20, 24);
    d.AddStatic(kTypeLabel, L"Device type", 15, 48, 110, 24);
    // The check marks set here match the members' initial values; activation replaces them with
    // the real settings.
    d.AddCheckBox(kHal, L"HAL", 130, 48, 90, 24, true, 'H');
    d.AddCheckBox(kRef, L"REF", 225, 48, 110, 24, false, 'R');
    d.AddStatic(kDisplayLabel, L"Display", 15, 80, 110, 24);
    d.AddCheckBox(kWindowed, L"Windowed", 130, 80, 90, 24, true, 'W');
    d.AddCheckBox(kFullScreen, L"Full screen", 225, 80, 120, 24, false, 'F');
    d.AddStatic(kResolutionLabel, L"Resolution", 15, 112, 110, 24);
    d.AddButton(kSmaller, L"<", 130, 112, 26, 24, VK_OEM_COMMA);
    // Left blank because showChoices writes the chosen size here.
    d.AddStatic(kResolution, L"", 160, 112, 110, 24);
    d.AddButton(kLarger, L">", 274, 112, 26, 24, VK_OEM_PERIOD);
    d.AddCheckBox(kVsync, L"Vertical sync", 130, 144, 200, 24, true, 'V');
    d.AddStatic(kKeys,
                L"Keys: H/R device type, W/F windowed or full screen, ',' and '.' resolution, "
                L"V vertical sync, Enter OK, F2 cancel.",
                15, 186, kWidth - 30, 48);
    d.AddButton(kOk, L"OK", 130, 254, 95, 28, 0, true);
    d.AddButton(kCancel, L"Cancel", 235, 254, 95, 28);
    for (int id : {kTypeLabel, kDisplayLabel, kResolutionLabel}) d.GetControl(id)->SetTextFormat(kLabelFormat);
    d.GetControl(kKeys)->SetTextFormat(DT_LEFT | DT_TOP | DT_WORDBREAK);
}

void CD3DSettingsDlg::Init(CDXUTDialogResourceManager* manager) {
    manager_ = manager;
    dialog_.Init(manager);
}

// Loading on activation discards whatever was chosen but not applied in an earlier visit.
void CD3DSettingsDlg::SetActive(bool active) {
    active_ = active;
    if (active_) refresh();
}

HRESULT CD3DSettingsDlg::OnCreateDevice(IDirect3DDevice9* device) {
    // Nothing is created here; the call only checks that there is a device and that Init has
    // supplied the manager.
    return device && manager_ ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT CD3DSettingsDlg::OnResetDevice() {
    const D3DSURFACE_DESC* backBuffer = DXUTGetBackBufferSurfaceDesc();
    // Centres the panel: a 640 x 480 back buffer puts it at (140, 90). The casts to int let the
    // difference go negative on a smaller buffer, where the unsigned sizes would wrap; max then
    // keeps the top left corner on screen.
    dialog_.SetLocation(std::max(0, ((int)backBuffer->Width - kWidth) / 2),
                        std::max(0, ((int)backBuffer->Height - kHeight) / 2));
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnRender(float elapsedTime) {
    IDirect3DDevice9* device = manager_ ? manager_->GetD3DDevice() : nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 6, 12, 22), 1.0f, 0);
    // EndScene must pair with a BeginScene that succeeded, so the outcome is kept. The dialog is
    // drawn either way, and its result is the one returned.
    const bool began = SUCCEEDED(device->BeginScene());
    HRESULT hr = dialog_.OnRender(elapsedTime);
    if (began) device->EndScene();
    return hr;
}

LRESULT CD3DSettingsDlg::MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!active_) return 0;
    // F2 is taken before the dialog sees it, and 1 reports it as handled.
    if (message == WM_KEYDOWN && wParam == VK_F2) {
        SetActive(false);
        return 1;
    }
    return dialog_.MsgProc(window, message, wParam, lParam) ? 1 : 0;
}

void CD3DSettingsDlg::onEvent(UINT, int id, CDXUTControl*, void* self) {
    static_cast<CD3DSettingsDlg*>(self)->handle(id);
}

// A case that breaks goes on to showChoices, which sets both boxes of a pair from one member:
// choosing REF checks it and clears HAL. OK and Cancel return instead, as the dialog is closed by
// then.
void CD3DSettingsDlg::handle(int id) {
    switch (id) {
        case kHal: type_ = D3DDEVTYPE_HAL; break;
        case kRef: type_ = D3DDEVTYPE_REF; break;
        case kWindowed:
        case kFullScreen: {
            const bool windowed = id == kWindowed;
            // Choosing the mode already in force must not rebuild the list, or the resolution
            // picked so far would be lost.
            if (windowed != windowed_) {
                windowed_ = windowed;
                FrameworkState& f = framework();
                // Each mode has its own size in the framework state, and the new list starts from
                // that one.
                if (windowed) chooseResolutionsFor(true, f.windowedWidth, f.windowedHeight);
                else chooseResolutionsFor(false, f.fullScreenWidth, f.fullScreenHeight);
            }
            break;
        }
        case kSmaller:
            // resolution_ is unsigned, so stepping below 0 would wrap to a huge index.
            if (resolution_ > 0) --resolution_;
            break;
        case kLarger:
            // Adding 1 on the left keeps this right for an empty list, where size() - 1 would
            // wrap.
            if (resolution_ + 1 < resolutions_.size()) ++resolution_;
            break;
        // This box has no opposite to pair with, so its own state is read back.
        case kVsync: vsync_ = dialog_.GetCheckBox(kVsync)->GetChecked(); break;
        case kOk: apply(); return;
        case kCancel: SetActive(false); return;
        default: return;
    }
    showChoices();
}

void CD3DSettingsDlg::refresh() {
    const DXUTDeviceSettings settings = DXUTGetDeviceSettings();
    type_ = settings.DeviceType;
    windowed_ = settings.pp.Windowed != FALSE;
    vsync_ = settings.pp.PresentationInterval != 0;
    chooseResolutionsFor(windowed_, (int)settings.pp.BackBufferWidth, (int)settings.pp.BackBufferHeight);
    showChoices();
}

// The choices of the mode; the chosen one is width × height when offered,
// else the one nearest to it in area.
void CD3DSettingsDlg::chooseResolutionsFor(bool windowed, int width, int height) {
    resolutions_ = frameworkResolutionChoices(windowed);
    // With an empty list the index stays 0 but is not valid, which is why showChoices and apply
    // test for empty before using it.
    resolution_ = 0;
    long nearest = -1;
    for (size_t i = 0; i < resolutions_.size(); ++i) {
        const auto& r = resolutions_[i];
        if (r.first == width && r.second == height) {
            resolution_ = i;
            return;
        }
        // For 1000 x 700, an area of 700000, the choice 1024 x 768 is 86432 away and 800 x 600 is
        // 220000 away, so the former wins. On a tie the earlier entry stays, and -1 marks that
        // nothing has been measured yet.
        const long distance = std::labs((long)r.first * r.second - (long)width * height);
        if (nearest < 0 || distance < nearest) nearest = distance, resolution_ = i;
    }
}

void CD3DSettingsDlg::showChoices() {
    dialog_.GetCheckBox(kHal)->SetChecked(type_ == D3DDEVTYPE_HAL);
    dialog_.GetCheckBox(kRef)->SetChecked(type_ == D3DDEVTYPE_REF);
    dialog_.GetCheckBox(kWindowed)->SetChecked(windowed_);
    dialog_.GetCheckBox(kFullScreen)->SetChecked(!windowed_);
    dialog_.GetCheckBox(kVsync)->SetChecked(vsync_);
    resolutionText_.clear();
    if (!resolutions_.empty())
        resolutionText_ = std::to_wstring(resolutions_[resolution_].first) + L" x " +
                          std::to_wstring(resolutions_[resolution_].second);
    dialog_.GetStatic(kResolution)->SetText(resolutionText_.c_str());
    // The buttons go grey at the ends of the list, matching the limits in handle.
    dialog_.GetButton(kSmaller)->SetEnabled(resolution_ > 0);
    dialog_.GetButton(kLarger)->SetEnabled(resolution_ + 1 < resolutions_.size());
}

void CD3DSettingsDlg::apply() {
    // Starting from the present settings carries over the fields this dialog does not offer.
    DXUTDeviceSettings settings = DXUTGetDeviceSettings();
    settings.DeviceType = type_;
    settings.pp.Windowed = windowed_ ? TRUE : FALSE;
    if (!resolutions_.empty()) {
        settings.pp.BackBufferWidth = (UINT)resolutions_[resolution_].first;
        settings.pp.BackBufferHeight = (UINT)resolutions_[resolution_].second;
    }
    settings.pp.PresentationInterval = vsync_ ? 1 : 0;
    // Closed before the change, so that device events raised by it find the dialog inactive.
    SetActive(false);
    DXUTChangeDeviceSettings(settings);
}
