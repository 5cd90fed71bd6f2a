/*
 * Registers each counted object with its device on construction and undoes both steps on
 * destruction. The device reference goes last, because releasing it may delete the device.
 */
#include "d3d9object.h"

#include "d3d9device.h"

namespace ondivex {

D3DObject::D3DObject(IDirect3DDevice9* device, bool counted)
    : device_(device), counted_(counted && device != nullptr) {
    if (counted_) {
        device_->AddRef();
        device_->objectCreated();
    }
}

D3DObject::~D3DObject() {
    if (counted_) {
        device_->objectDeleted();
        device_->Release();
    }
}

ULONG D3DObject::AddRef() { return ++references_; }

ULONG D3DObject::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

}  // namespace ondivex
