// What every panel draws with: the font of the control labels and the sprite
// their shapes and text are batched in. One per process, told of every
// device event by the program; panels and the settings dialog are
// initialised on it.
#pragma once

#include "framework/d3dx9/d3dx9font.h"
#include "framework/d3dx9/d3dx9sprite.h"
#include "framework/win32/win32codes.h"

class CDXUTDialogResourceManager {
public:
    // Creates the label font (Arial, 15 pixels, regular) and the sprite.
    HRESULT OnCreateDevice(IDirect3DDevice9* device);
    HRESULT OnResetDevice();
    void OnLostDevice();
    // Releases the font and the sprite.
    void OnDestroyDevice();
    // The manager has no input of its own: messages are the panels'. Always
    // false.
    bool MsgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    IDirect3DDevice9* GetD3DDevice() const { return device_; }
    ID3DXFont* font() const { return font_; }
    ID3DXSprite* sprite() const { return sprite_; }
    // True between a successful OnResetDevice and the next OnLostDevice.
    bool ready() const { return ready_; }

private:
    IDirect3DDevice9* device_ = nullptr;
    ID3DXFont* font_ = nullptr;
    ID3DXSprite* sprite_ = nullptr;
    bool ready_ = false;
};
