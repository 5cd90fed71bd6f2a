// The two texel layouts' constructors. A constructor cannot return the
// result of create: an object that it could not create holds no texture,
// and every operation on it fails.
#include "cl_vector.h"

namespace ondivex {

clVector1::clVector1(IDirect3DDevice9* device, int w, int h, bool staticData) {
    (void)create(device, w, h, staticData, D3DFMT_R32F);
}

clVector1::clVector1(clContext& context, int w, int h, bool staticData) {
    (void)create(context, w, h, staticData, D3DFMT_R32F);
}

clVector4::clVector4(IDirect3DDevice9* device, int w, int h, bool staticData) {
    (void)create(device, w / 2, h / 2, staticData, D3DFMT_A32B32G32R32F);
}

clVector4::clVector4(clContext& context, int w, int h, bool staticData) {
    (void)create(context, w / 2, h / 2, staticData, D3DFMT_A32B32G32R32F);
}

}  // namespace ondivex
