// The water scene's framework callbacks: building everything on a device
// reset, the frame update, and the frame render (or the timing benchmark in
// its place).
#pragma once

#include "framework/dxut/dxut.h"

HRESULT onResetDevice(IDirect3DDevice9* device, const D3DSURFACE_DESC* backBuffer,
                      void* userContext);
void onFrameMove(IDirect3DDevice9* device, double time, float elapsedTime, void* userContext);
void onFrameRender(IDirect3DDevice9* device, double time, float elapsedTime, void* userContext);
