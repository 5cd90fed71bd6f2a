// The two texel layouts' constructors.
#include "cl_vector.h"

clVector1::clVector1(IDirect3DDevice9* device, int w, int h, bool staticData) {
    create(device, w, h, staticData, D3DFMT_R32F);
}

clVector4::clVector4(IDirect3DDevice9* device, int w, int h, bool staticData) {
    create(device, w / 2, h / 2, staticData, D3DFMT_A32B32G32R32F);
}
