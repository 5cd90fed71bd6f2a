/*
 * Collects textured, coloured rectangles as screen-space triangles and draws them in batches, one
 * texture to a batch. Begin saves the device states it is about to change and sets its own,
 * queueRectangle appends vertices, and Flush draws them when the texture changes, the buffer is
 * full or End is called. End then puts the saved states back. The state tables drive setting,
 * saving and restoring alike, and open_ guards the order of the calls.
 */
#include "framework/d3dx9/d3dx9sprite.h"

namespace {

// Positions are already in pixels (XYZRHW), so no transform applies. Flush passes this format
// along with sizeof(Vertex), so the two must describe the same layout.
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// At six vertices a rectangle, this makes a batch at most 12288 vertices, or 4096 triangles.
constexpr size_t kBatchRectangles = 2048;

// The states a batch sets, with the values it sets them to.
struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
// Standard alpha blending with depth testing off, so a rectangle queued later covers an earlier
// one.
constexpr RenderStateValue kRenderStates[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_ZENABLE, D3DZB_FALSE},        {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},      {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_COLORWRITEENABLE, 0xF},
};
struct StageStateValue {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
};
// Multiplies texture by vertex colour, in colour and alpha alike: a white texel with alpha 0x80
// under opaque red gives red at about half strength.
constexpr StageStateValue kStageStates[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE},   {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_DIFFUSE},   {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
};
struct SamplerStateValue {
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};
constexpr SamplerStateValue kSamplerStates[] = {
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},  {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
};
constexpr size_t kRenderStateCount = sizeof kRenderStates / sizeof kRenderStates[0];
constexpr size_t kStageStateCount = sizeof kStageStates / sizeof kStageStates[0];
constexpr size_t kSamplerStateCount = sizeof kSamplerStates / sizeof kSamplerStates[0];

}  // namespace

// Entry i of each array belongs to entry i of the matching table, so a state added to a table is
// saved and restored without further changes.
struct ID3DXSprite::SavedStates {
    DWORD renderStates[kRenderStateCount];
    DWORD stageStates[kStageStateCount];
    DWORD samplerStates[kSamplerStateCount];
    DWORD fvf = 0;
    // Holds a reference from saveStates until restoreStates.
    IDirect3DBaseTexture9* texture = nullptr;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (!sprite) return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    *sprite = new ID3DXSprite(device);
    return S_OK;
}

ID3DXSprite::ID3DXSprite(IDirect3DDevice9* device)
    : D3DObject(device), saved_(std::make_unique<SavedStates>()) {
    // This capacity is also the batch limit that queueRectangle tests against.
    vertices_.reserve(kBatchRectangles * 6);
}

ID3DXSprite::~ID3DXSprite() {
    if (open_) End();
}

// Of the flags, only D3DXSPRITE_DONOTSAVESTATE is looked at; with it, the batch's states stay set
// on the device after End.
HRESULT ID3DXSprite::Begin(DWORD flags) {
    if (open_) return D3DERR_INVALIDCALL;
    saveState_ = (flags & D3DXSPRITE_DONOTSAVESTATE) == 0;
    // Must run before setBatchStates, or the batch's own values would be saved as the caller's.
    if (saveState_) saveStates();
    setBatchStates();
    vertices_.clear();
    batchTexture_ = nullptr;
    open_ = true;
    return S_OK;
}

HRESULT ID3DXSprite::Flush() {
    if (!open_) return D3DERR_INVALIDCALL;
    if (vertices_.empty()) return S_OK;
    IDirect3DDevice9* d = device();
    d->SetTexture(0, batchTexture_);
    d->SetFVF(kSpriteFvf);
    HRESULT hr = d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)(vertices_.size() / 3),
                                    vertices_.data(), sizeof(Vertex));
    // Emptied even when the draw failed, so the same rectangles are not submitted again.
    vertices_.clear();
    return hr;
}

HRESULT ID3DXSprite::End() {
    if (!open_) return D3DERR_INVALIDCALL;
    HRESULT hr = Flush();
    // Stays true until Flush has run, because Flush refuses a closed sprite.
    open_ = false;
    if (saveState_) restoreStates();
    return hr;
}

HRESULT ID3DXSprite::OnLostDevice() {
    if (open_) End();
    return S_OK;
}

void ID3DXSprite::queueRectangle(IDirect3DTexture9* texture, float x0, float y0, float x1,
                                 float y1, float u0, float v0, float u1, float v1,
                                 D3DCOLOR colour) {
    if (!open_) return;
    // Flushing at each texture change keeps the drawing order: textures A, A, B, A take three
    // draws. The size test keeps the six push_backs below within the reserved capacity, so they
    // never reallocate. For the first rectangle after Begin, Flush finds nothing to draw and only
    // the texture is noted.
    if (texture != batchTexture_ || vertices_.size() + 6 > vertices_.capacity()) {
        Flush();
        batchTexture_ = texture;
    }
    const Vertex topLeft{x0, y0, 0.0f, 1.0f, colour, u0, v0};
    const Vertex topRight{x1, y0, 0.0f, 1.0f, colour, u1, v0};
    const Vertex bottomLeft{x0, y1, 0.0f, 1.0f, colour, u0, v1};
    const Vertex bottomRight{x1, y1, 0.0f, 1.0f, colour, u1, v1};
    // Two triangles that share the diagonal from bottom left to top right.
    vertices_.push_back(topLeft);
    vertices_.push_back(topRight);
    vertices_.push_back(bottomLeft);
    vertices_.push_back(bottomLeft);
    vertices_.push_back(topRight);
    vertices_.push_back(bottomRight);
}

void ID3DXSprite::setBatchStates() {
    IDirect3DDevice9* d = device();
    for (const RenderStateValue& s : kRenderStates) d->SetRenderState(s.state, s.value);
    for (const StageStateValue& s : kStageStates) d->SetTextureStageState(0, s.state, s.value);
    for (const SamplerStateValue& s : kSamplerStates) d->SetSamplerState(0, s.state, s.value);
}

void ID3DXSprite::saveStates() {
    IDirect3DDevice9* d = device();
    SavedStates& s = *saved_;
    for (size_t i = 0; i < kRenderStateCount; ++i)
        d->GetRenderState(kRenderStates[i].state, &s.renderStates[i]);
    for (size_t i = 0; i < kStageStateCount; ++i)
        d->GetTextureStageState(0, kStageStates[i].state, &s.stageStates[i]);
    for (size_t i = 0; i < kSamplerStateCount; ++i)
        d->GetSamplerState(0, kSamplerStates[i].state, &s.samplerStates[i]);
    d->GetFVF(&s.fvf);
    d->GetTexture(0, &s.texture);
}

void ID3DXSprite::restoreStates() {
    IDirect3DDevice9* d = device();
    SavedStates& s = *saved_;
    for (size_t i = 0; i < kRenderStateCount; ++i)
        d->SetRenderState(kRenderStates[i].state, s.renderStates[i]);
    for (size_t i = 0; i < kStageStateCount; ++i)
        d->SetTextureStageState(0, kStageStates[i].state, s.stageStates[i]);
    for (size_t i = 0; i < kSamplerStateCount; ++i)
        d->SetSamplerState(0, kSamplerStates[i].state, s.samplerStates[i]);
    if (s.fvf) d->SetFVF(s.fvf);
    d->SetTexture(0, s.texture);
    // Gives up the reference from GetTexture only after SetTexture has bound the texture to the
    // device again.
    if (s.texture) s.texture->Release(), s.texture = nullptr;
}
