/*
 * Creates, resets and releases the font and sprite that panels draw with, setting ready_ only once
 * both have come through OnResetDevice, so creation alone is not enough to draw.
 */
#include "framework/dxut/dialog_resource_manager.h"

HRESULT CDXUTDialogResourceManager::OnCreateDevice(IDirect3DDevice9* device) {
    if (!device) return D3DERR_INVALIDCALL;
    // Releases what an earlier call made, including a font left behind when creating the sprite
    // failed.
    OnDestroyDevice();
    device_ = device;
    HRESULT hr = D3DXCreateFontW(device, 15, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 L"Arial", &font_);
    if (SUCCEEDED(hr)) hr = D3DXCreateSprite(device, &sprite_);
    return hr;
}

HRESULT CDXUTDialogResourceManager::OnResetDevice() {
    if (!font_ || !sprite_) return D3DERR_INVALIDCALL;
    HRESULT hr = font_->OnResetDevice();
    if (SUCCEEDED(hr)) hr = sprite_->OnResetDevice();
    // If either reset fails, panels refuse to draw until a later one succeeds.
    ready_ = SUCCEEDED(hr);
    return hr;
}

void CDXUTDialogResourceManager::OnLostDevice() {
    ready_ = false;
    if (font_) font_->OnLostDevice();
    if (sprite_) sprite_->OnLostDevice();
}

void CDXUTDialogResourceManager::OnDestroyDevice() {
    ready_ = false;
    if (sprite_) sprite_->Release(), sprite_ = nullptr;
    if (font_) font_->Release(), font_ = nullptr;
    device_ = nullptr;
}

bool CDXUTDialogResourceManager::MsgProc(HWND, UINT, WPARAM, LPARAM) { return false; }
