/*
 * Keeps the GPU state of one device in an object: the quad and point buffers, the texture pool,
 * the fold settings and the shared effects. create builds a context and hands it out only once
 * start has succeeded. loadSharedEffect then fills effect slots on first use, and recordFailure
 * remembers the first load that went wrong. A locked list of live contexts, shared by the whole
 * process, lets objects that outlive their context find that out through isLive.
 */
#include "cl_context.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "cl_library.h"
#include "media/vertex_buffers.h"
#include "platform/win32/text_encoding.h"

namespace ondivex {

namespace {

// The contexts that live, for the objects that outlive theirs; touched when
// a context is made or ends and when an object is deleted, never per pass.
std::mutex liveContextsLock;
// The serial goes with the address because a new context may be allocated where a deleted one was;
// the pair still tells them apart.
struct LiveContext {
    const clContext* context;
    uint64_t serial;
};
std::vector<LiveContext> liveContexts;
uint64_t nextSerial = 1;

}  // namespace

const char* clResultName(HRESULT hr) {
    if (hr == clErrorWrongThread) return "clErrorWrongThread";
    if (hr == clErrorStarted) return "clErrorStarted";
    return resultName(hr);
}

clEffectHandles::~clEffectHandles() {
    if (effect) effect->Release();
}

clContext::clContext(IDirect3DDevice9* device)
    : device_(device), thread_(std::this_thread::get_id()) {
    // The context holds its own reference to the device, so the device outlasts the buffers, pool
    // and effects released in the destructor.
    device_->AddRef();
    std::lock_guard<std::mutex> hold(liveContextsLock);
    serial_ = nextSerial++;
    liveContexts.push_back({this, serial_});
}

clContext::~clContext() {
    // Effects and textures are released on the device's GL context, which
    // the device makes current for every call.
    for (auto& effect : effects_) effect.reset();
    if (pool_ && pool_->entriesInUse() > 0)
        std::fprintf(stderr,
                     "clReleaseDevice: %d pool textures were still in use; the objects that hold "
                     "them must be deleted first\n",
                     pool_->entriesInUse());
    pool_.reset();
    if (quadBuffer_) quadBuffer_->Release();
    if (pointBuffer_) pointBuffer_->Release();
    device_->Release();
    // The lock is taken after the device objects are gone, so it is not held during their release.
    std::lock_guard<std::mutex> hold(liveContextsLock);
    liveContexts.erase(std::remove_if(liveContexts.begin(), liveContexts.end(),
                                      [this](const LiveContext& c) { return c.context == this; }),
                       liveContexts.end());
}

HRESULT clContext::create(IDirect3DDevice9* device, std::unique_ptr<clContext>* out) {
    if (!out) return D3DERR_INVALIDCALL;
    // Whatever *out held is destroyed before the new context is made, and *out stays null when a
    // later step fails.
    out->reset();
    if (!device) return D3DERR_INVALIDCALL;
    std::unique_ptr<clContext> context(new clContext(device));
    // If start fails part way, the local pointer destroys the context, whose destructor skips the
    // buffers and pool that were not made yet.
    const HRESULT hr = context->start();
    if (SUCCEEDED(hr)) *out = std::move(context);
    return hr;
}

HRESULT clContext::start() {
    HRESULT hr = createFilledVertexBuffer(device_, clScreenQuad, sizeof clScreenQuad, clQuadFvf,
                                          D3DPOOL_DEFAULT, &quadBuffer_);
    if (FAILED(hr)) return hr;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    hr = createFilledVertexBuffer(device_, origin, sizeof origin, D3DFVF_XYZ, D3DPOOL_DEFAULT,
                                  &pointBuffer_);
    if (FAILED(hr)) return hr;
    // Four strip vertices make two triangles, hence the primitive count of 2; the point is a
    // single position of three floats, so its stride is 12 bytes.
    quad_ = {D3DPT_TRIANGLESTRIP, 2, quadBuffer_, nullptr, sizeof(clQuadVertex), clQuadFvf};
    point_ = {D3DPT_POINTLIST, 1, pointBuffer_, nullptr, sizeof origin, D3DFVF_XYZ};
    pool_ = std::make_unique<clTexturePool>(device_);
    D3DCAPS9 caps{};
    // A failed caps query counts as a device without a second render target.
    deviceDrawsTwoTargets_ = SUCCEEDED(device_->GetDeviceCaps(&caps)) && caps.NumSimultaneousRTs >= 2;
    drawsTwoTargets_ = deviceDrawsTwoTargets_;
    return S_OK;
}

HRESULT clContext::check() const {
    if (onOwnThread()) return S_OK;
    // Stops a build with assertions at the faulty call; with NDEBUG defined the assertion vanishes
    // and the caller gets the error code.
    assert(!"a library call on a thread other than the one that made its context");
    return clErrorWrongThread;
}

bool clContext::isLive(const clContext* context, uint64_t serial) {
    if (!context) return false;
    std::lock_guard<std::mutex> hold(liveContextsLock);
    // The pointer is compared but not dereferenced, so the caller may pass the address of a
    // context that has been deleted.
    for (const LiveContext& c : liveContexts)
        if (c.context == context && c.serial == serial) return true;
    return false;
}

void clContext::setFoldLevels(int perPass, int firstPass) {
    // Out-of-range values are pulled to the nearest limit rather than refused: 0 becomes 1.
    foldLevelsPerPass_ = std::clamp(perPass, 1, kMaxFoldLevels);
    firstPassFoldLevels_ = std::clamp(firstPass, 1, kMaxFoldLevels);
}

void clContext::setFinalPassFoldLevels(int levels) {
    // Zero is allowed here, unlike in setFoldLevels.
    finalPassFoldLevels_ = std::clamp(levels, 0, kMaxFoldLevels);
}

void clContext::setCompilerMessageHandler(clCompilerMessageHandler handler, void* handlerContext) {
    compilerHandler_ = handler;
    compilerContext_ = handlerContext;
}

// ============================================================ shared effects

HRESULT clContext::recordFailure(HRESULT hr, const wchar_t* fileName,
                                 const EffectLoadReport& report) {
    // The first failure stays on record, since later ones may merely follow from it; the caller
    // still gets its own result back.
    if (FAILED(firstError_.result)) return hr;
    firstError_.result = hr;
    firstError_.kind = report.failure;
    firstError_.fileName = utf8FromWide(fileName);
    firstError_.message = utf8FromWide(report.message);
    if (firstError_.message.empty())
        firstError_.message = "The effect " + firstError_.fileName + " could not be created.";
    return hr;
}

HRESULT clContext::loadSharedEffect(clEffectSlot slot,
                                    std::unique_ptr<clEffectHandles> (*make)(),
                                    clEffectHandles** out) {
    *out = nullptr;
    // Checked before the slot is touched: effects_ has no lock and relies on the context being
    // used from its own thread.
    const HRESULT checked = check();
    if (FAILED(checked)) return checked;
    std::unique_ptr<clEffectHandles>& kept = effects_[(int)slot];
    if (kept) {
        *out = kept.get();
        return S_OK;
    }
    std::unique_ptr<clEffectHandles> handles = make();
    const wchar_t* fileName = handles->fileName();
    EffectLoadReport report;
    HRESULT hr = createEffectFromMedia(fileName, &handles->effect, device_, L"shader/", 0,
                                       effectMacros, &report, MediaOwner::library);
    // Warnings are passed on even when creation failed. The strings are temporaries, so a handler
    // that wants to keep the text must copy it.
    if (!report.warnings.empty() && compilerHandler_)
        compilerHandler_(utf8FromWide(fileName).c_str(), utf8FromWide(report.warnings).c_str(),
                         compilerContext_);
    if (SUCCEEDED(hr)) {
        std::vector<EffectName> techniques, parameters;
        handles->names(&techniques, &parameters);
        hr = findEffectNames(handles->effect, fileName, L"shader/", techniques, parameters,
                             &report, MediaOwner::library);
    }
    // The slot is still empty here and the handles' destructor releases an effect that was
    // created, so a later call tries the load again from the start.
    if (FAILED(hr)) return recordFailure(hr, fileName, report);
    // The slot is filled last, once the effect and its names are complete, so the early return
    // above cannot hand out a half-prepared effect. The context keeps ownership, and *out is valid
    // while the context lives.
    kept = std::move(handles);
    *out = kept.get();
    return S_OK;
}

}  // namespace ondivex
