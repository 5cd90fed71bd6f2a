// Reference-counted root of every device object.
//
// An object starts with one reference; AddRef adds one, Release removes one
// and deletes the object at zero. Objects created through the device's
// interface hold a reference on the device and are counted in its live-object
// count until they are deleted; the device's own back buffer and depth buffer
// are not counted.
#pragma once

#include "d3d9types.h"

namespace ondivex {

class IDirect3DDevice9;

class D3DObject {
public:
    D3DObject(const D3DObject&) = delete;
    D3DObject& operator=(const D3DObject&) = delete;

    ULONG AddRef();
    ULONG Release();
    // The device this object belongs to (null for the device itself).
    IDirect3DDevice9* device() const { return device_; }
    bool counted() const { return counted_; }

protected:
    // counted: registers with the device (one device reference, one live object).
    D3DObject(IDirect3DDevice9* device, bool counted = true);
    virtual ~D3DObject();

private:
    IDirect3DDevice9* device_;
    bool counted_;
    ULONG references_ = 1;
};

}  // namespace ondivex
