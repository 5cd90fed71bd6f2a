// The library's context: everything the library keeps for one device.
//
// A context is made for one device on one thread. It holds a reference on
// the device and owns the texture pool, the screen quad, the point the
// scalars draw, the effects that the objects of each class share (each
// loaded the first time an object needs it and kept until the context
// goes), the reductions' fold settings and the first failure since it was
// made. Every GPU object is made on a context and remembers it; its
// operations take targets from that context's pool and draw with its
// effects, so several contexts, on several devices, work side by side.
//
// Threads: a context belongs to the thread that made it. A call on any
// other thread is refused with clErrorWrongThread before it touches
// anything (and fails an assertion in a debug build); objects deleted on
// another thread give nothing back to the pool, which releases everything
// when the context goes. The check is a compare of the thread's id.
//
// Order: delete every object of a context before the context. An object
// that outlives its context does nothing when deleted; any other operation
// on it is a mistake.
//
// clInitDevice and clReleaseDevice (cl_library.h) make and end the default
// context, which the constructors that take a device instead of a context
// use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cl_pass.h"
#include "cl_texture_pool.h"
#include "media/effect_loading.h"

namespace ondivex {

// Results of the library's own, beside the device's.
// A call on a thread other than the one that made the object's context.
constexpr HRESULT clErrorWrongThread = (HRESULT)0x80040201u;
// clInitDevice while the default context lives (clReleaseDevice first).
constexpr HRESULT clErrorStarted = (HRESULT)0x80040202u;
// The name of a result for messages: the library's own, else the device's
// ("D3DERR_INVALIDCALL").
const char* clResultName(HRESULT hr);

// A failure kept for the caller: an effect that could not be loaded.
struct clError {
    HRESULT result = S_OK;                     // S_OK while nothing has failed
    EffectFailure kind = EffectFailure::none;  // what went wrong
    std::string fileName;                      // "clVector.fx"
    std::string message;                       // UTF-8, one or more lines, ready to print
};

// Receives the compiler's messages on a library effect that was created
// (warnings): the file's name and the text, both UTF-8.
using clCompilerMessageHandler = void (*)(const char* fileName, const char* text, void* context);

// The effects objects share, one slot each.
enum class clEffectSlot { vector, scalar, stencilProduct, rightHandSide, count };

// The handles of a shared effect: the effect and the techniques and
// parameters its users look up once. Each class with an effect derives its
// own and names what it needs.
struct clEffectHandles {
    clEffectHandles() = default;
    clEffectHandles(const clEffectHandles&) = delete;
    clEffectHandles& operator=(const clEffectHandles&) = delete;
    virtual ~clEffectHandles();
    virtual const wchar_t* fileName() const = 0;
    virtual void names(std::vector<EffectName>* techniques,
                       std::vector<EffectName>* parameters) = 0;

    ID3DXEffect* effect = nullptr;  // one reference, released with the handles
};

class clContext {
public:
    // Starts the library on `device`: the screen quad, the scalars' point and
    // the pool. On failure *context is empty and nothing is kept.
    [[nodiscard]] static HRESULT create(IDirect3DDevice9* device,
                                        std::unique_ptr<clContext>* context);
    // Releases the effects, the pool with every texture, the buffers and the
    // device reference. Says on standard error how many pool entries objects
    // still held: they must be deleted first.
    ~clContext();
    clContext(const clContext&) = delete;
    clContext& operator=(const clContext&) = delete;

    IDirect3DDevice9* device() const { return device_; }
    clTexturePool& pool() const { return *pool_; }
    // Passes with two outputs are used: the device draws into two render
    // targets at once, and that has not been turned off.
    bool drawsTwoTargets() const { return drawsTwoTargets_; }
    // False makes every operation draw one target a pass, as on a device
    // with one (the same values, in more passes); true where the device can.
    void useTwoTargets(bool use) { drawsTwoTargets_ = use && deviceDrawsTwoTargets_; }
    // S_OK on the context's thread, else clErrorWrongThread (and an
    // assertion in a debug build).
    [[nodiscard]] HRESULT check() const;
    bool onOwnThread() const { return thread_ == std::this_thread::get_id(); }

    // The screen quad, and the one point that scalar passes draw.
    const clGeometry& quad() const { return quad_; }
    const clGeometry& point() const { return point_; }

    // The first failure since the context was made or clearError.
    const clError& firstError() const { return firstError_; }
    void clearError() { firstError_ = clError{}; }
    // Replaces the handler of compiler warnings; null drops them (the default).
    void setCompilerMessageHandler(clCompilerMessageHandler handler, void* handlerContext);

    // Halvings per reduction pass, 1 to kMaxFoldLevels, and of the first
    // pass, which reads the vectors themselves, at most; every setting gives
    // the same bits, in fewer passes the more levels a pass carries out.
    static constexpr int kMaxFoldLevels = 3;
    int foldLevelsPerPass() const { return foldLevelsPerPass_; }
    int firstPassFoldLevels() const { return firstPassFoldLevels_; }
    // Clamped to 1 .. kMaxFoldLevels.
    void setFoldLevels(int perPass, int firstPass);
    // Halvings the final pass carries out before it adds the last 2 x 2
    // texels, at most (0 to kMaxFoldLevels, whatever the halvings per pass):
    // the last halving pass that has no more levels than this becomes the
    // final one. Every setting gives the same bits.
    int finalPassFoldLevels() const { return finalPassFoldLevels_; }
    // Clamped to 0 .. kMaxFoldLevels.
    void setFinalPassFoldLevels(int levels);

    // The shared effect of `slot`: loaded the first time (every name that
    // Handles names looked up once), the same handles afterwards. On
    // failure *handles is null, nothing is kept and the failure is recorded.
    template <class Handles>
    [[nodiscard]] HRESULT sharedEffect(clEffectSlot slot, Handles** handles) {
        clEffectHandles* loaded = nullptr;
        const HRESULT hr = loadSharedEffect(
            slot, [] { return std::unique_ptr<clEffectHandles>(new Handles); }, &loaded);
        *handles = static_cast<Handles*>(loaded);
        return hr;
    }

    // Whether `context` is a context that lives and was made as `serial`
    // (contexts made later at the same address have other serials).
    static bool isLive(const clContext* context, uint64_t serial);
    uint64_t serial() const { return serial_; }

private:
    explicit clContext(IDirect3DDevice9* device);
    HRESULT start();
    HRESULT loadSharedEffect(clEffectSlot slot, std::unique_ptr<clEffectHandles> (*make)(),
                             clEffectHandles** handles);
    HRESULT recordFailure(HRESULT hr, const wchar_t* fileName, const EffectLoadReport& report);

    IDirect3DDevice9* device_;
    std::thread::id thread_;
    uint64_t serial_;
    std::unique_ptr<clTexturePool> pool_;
    IDirect3DVertexBuffer9* quadBuffer_ = nullptr;
    IDirect3DVertexBuffer9* pointBuffer_ = nullptr;
    clGeometry quad_{};
    clGeometry point_{};
    bool deviceDrawsTwoTargets_ = false;
    bool drawsTwoTargets_ = false;
    int foldLevelsPerPass_ = 3;
    int firstPassFoldLevels_ = 2;
    int finalPassFoldLevels_ = 3;
    clError firstError_;
    clCompilerMessageHandler compilerHandler_ = nullptr;
    void* compilerContext_ = nullptr;
    std::unique_ptr<clEffectHandles> effects_[(int)clEffectSlot::count];
};

}  // namespace ondivex
