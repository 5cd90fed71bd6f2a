// The program's side of the framework's device lifecycle: which device is
// acceptable, its behaviour flags, the framework objects and the font around
// every device event, the release of everything the scene made, the rebuild
// after a grid-size change, and the routing of window messages.
#pragma once

#include "framework/dxut/dxut.h"

bool isTextureFormatUsable(D3DFORMAT format, D3DFORMAT adapterFormat, IDirect3D9* d3d);
bool isDeviceAcceptable(D3DCAPS9* caps, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                        bool windowed, void* userContext);
bool modifyDeviceSettings(DXUTDeviceSettings* settings, const D3DCAPS9* caps, void* userContext);
HRESULT onCreateDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer,
                       void* userContext);
void onLostDevice(void* userContext);
void onDestroyDevice(void* userContext);
LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                      bool* noFurtherProcessing, void* userContext);

// Rebuilds the scene on the present device at the grid size now in the
// application state (lost, destroyed, created and reset by hand). When that
// fails, the size of the last scene that was built comes back, the reason is
// shown in the overlay for a few seconds, and the scene is built again at
// it; when even that fails, the program ends with a message.
void recreateDeviceObjects();
