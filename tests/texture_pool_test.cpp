// The texture pool: taking, giving back, adopting, reserving, ordering the
// pending run, refusing textures the device cannot make, and one owner for
// every texture even when the library is shut down under live objects.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "framework/library_names.h"
#include "gpu_core/cl_float.h"
#include "gpu_core/cl_library.h"
#include "gpu_core/cl_vector.h"
#include "headless_fixture.h"

namespace {

// Runs clTexturePool on the headless device in two ways: alone, with a new pool for each table
// case, and then as the pool of the library's default context. The cases compare returned indices
// with positions in the public renderTargets list, so the order of calls inside a case decides the
// numbers it expects. The last two tests go through clInitDevice and clReleaseDevice, which set
// and clear the globals clPool and clDevice, so each ends with the library down.
const clTextureKey kTarget{4, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
// Differs from kTarget in usage alone, so when the pool tells the two apart, usage is the only
// possible reason.
const clTextureKey kPlain{4, 4, D3DFMT_R32F, 0};

// Reads the list order from the keys. A reserved entry has its key before it has a texture, so
// sorting can be checked without creating anything.
std::vector<int> widths(const clTexturePool& pool) {
    std::vector<int> out;
    for (const clPoolEntry& entry : pool.renderTargets) out.push_back(entry.key.width);
    return out;
}

// Reserves one entry per width, in argument order, so repeated widths get entries of their own:
// {1, 512, 1} appends three. The height is 1, which leaves width as the only difference in size.
void reserveWidths(clTexturePool& pool, std::initializer_list<int> list) {
    for (int w : list) pool.reserve(w, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 1);
}

}  // namespace

using TexturePoolTest = HeadlessDeviceTest;

TEST_F(TexturePoolTest, Cases) {
    // The lambdas share t and s by reference, so a case starts with whatever pointers the previous
    // one left. They mean something only after a get in the same case.
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    struct Case {
        const char* name;
        std::function<void(clTexturePool&)> check;
    } cases[] = {
        {"get on an empty pool appends and creates index 0; a second get appends 1; release "
         "makes 0 available again",
         [&](clTexturePool& pool) {
             EXPECT_EQ(pool.get(kTarget, &t, &s), 0);
             EXPECT_NE(t, nullptr);
             EXPECT_NE(s, nullptr);
             IDirect3DTexture9* first = t;
             EXPECT_EQ(pool.get(kTarget, &t, &s), 1);
             EXPECT_NE(t, first);
             pool.release(0);
             // Entry 1 is still held, so index 0 is the only match. Getting the first pointer back
             // shows that release keeps the texture for reuse.
             EXPECT_EQ(pool.get(kTarget, &t, &s), 0);
             EXPECT_EQ(t, first);
         }},
        {"keys that differ only in usage never share an entry",
         [&](clTexturePool& pool) {
             EXPECT_EQ(pool.get(kTarget, &t, &s), 0);
             pool.release(0);
             // Entry 0 is free and has the same size and format, so a pool that ignored usage
             // would return 0 here.
             EXPECT_EQ(pool.get(kPlain, &t, &s), 1);
             D3DSURFACE_DESC desc;
             s->GetDesc(&desc);
             EXPECT_EQ(desc.Usage, 0u);
         }},
        {"reserve of 0 changes nothing; a pending entry is never handed out: get makes a "
         "new one, and the pending ones are made later, each released once",
         [&](clTexturePool& pool) {
             pool.reserve(4, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 0);
             pool.reserve(4, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, -3);
             EXPECT_TRUE(pool.renderTargets.empty());
             pool.reserve(4, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 2);
             // Indices 0 and 1 already carry this very key but have no texture yet, so get must
             // pass over them and append index 2.
             EXPECT_EQ(pool.get(kTarget, &t, &s), 2);
             EXPECT_NE(t, nullptr);
             EXPECT_NE(s, nullptr);
             EXPECT_EQ(pool.allocatePending(false), S_OK);
             pool.release(2);
             std::set<IDirect3DTexture9*> made;
             // The set drops repeated pointers, so three members, none of them null, mean that
             // each entry got a texture of its own.
             for (const clPoolEntry& entry : pool.renderTargets) made.insert(entry.texture);
             EXPECT_EQ(made.size(), 3u);
             EXPECT_EQ(made.count(nullptr), 0u);
             // The fixture's live count shows that the pool released all three.
         }},
        {"sortPending leaves a list whose last entry has a texture",
         [&](clTexturePool& pool) {
             reserveWidths(pool, {1, 512, 1});
             pool.get({8, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET}, &t, &s);
             // Only the unmade entries at the tail may move. The 8-wide entry was made by get and
             // ends the list, so that run is empty and 512 stays between the two ones.
             pool.sortPending(false);
             EXPECT_EQ(widths(pool), (std::vector<int>{1, 512, 1, 8}));
         }},
        {"sortPending descending on 1, 512, 1, 512",
         [&](clTexturePool& pool) {
             reserveWidths(pool, {1, 512, 1, 512});
             pool.sortPending(false);
             EXPECT_EQ(widths(pool), (std::vector<int>{512, 512, 1, 1}));
         }},
        {"sortPending alternating on 1, 512, 1, 512 from index 0",
         [&](clTexturePool& pool) {
             reserveWidths(pool, {1, 512, 1, 512});
             pool.sortPending(true);
             // Even indices take the widest entry left and odd ones the narrowest: 512 at 0, 1 at
             // 1, 512 at 2, 1 at 3.
             EXPECT_EQ(widths(pool), (std::vector<int>{512, 1, 512, 1}));
         }},
        {"alternation follows the parity of the index in the whole list",
         [&](clTexturePool& pool) {
             pool.get({2, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET}, &t, &s);  // index 0, made
             reserveWidths(pool, {1, 512, 1, 512});                        // run starts at 1
             pool.sortPending(true);
             // The run starts at index 1, which is odd, so it opens with a narrow entry. Counting
             // parity from the start of the run would give 2, 512, 1, 512, 1 instead.
             EXPECT_EQ(widths(pool), (std::vector<int>{2, 1, 512, 1, 512}));
         }},
        {"allocatePending creates everything once; a second call creates nothing",
         [&](clTexturePool& pool) {
             pool.reserve(4, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 3);
             pool.reserve(1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 2);
             // The device and its counters outlive each case's pool, so only the difference from
             // here counts: 3 + 2 = 5 creations.
             uint64_t before = device->counters().textureCreations;
             EXPECT_EQ(pool.allocatePending(false), S_OK);
             EXPECT_EQ(device->counters().textureCreations - before, 5u);
             for (const clPoolEntry& entry : pool.renderTargets) {
                 EXPECT_NE(entry.texture, nullptr);
                 EXPECT_NE(entry.surface, nullptr);
             }
             EXPECT_EQ(pool.allocatePending(false), S_OK);
             EXPECT_EQ(device->counters().textureCreations - before, 5u);
         }},
        {"adopt swaps the two entries' textures and frees the scratch entry; it refuses "
         "entries that are free, of another key, or the same",
         [&](clTexturePool& pool) {
             IDirect3DTexture9 *t0, *t1, *tPlain;
             IDirect3DSurface9 *s0, *s1, *sPlain;
             int own = pool.get(kTarget, &t0, &s0);
             int scratch = pool.get(kTarget, &t1, &s1);
             int plain = pool.get(kPlain, &tPlain, &sPlain);
             // Both entries are in use and equal in size and format; the differing usage alone
             // must block the swap.
             EXPECT_FALSE(pool.adopt(own, plain));
             EXPECT_FALSE(pool.adopt(own, own));
             EXPECT_TRUE(pool.adopt(own, scratch));
             // The owner keeps its index while the texture behind it changes, so a texture pointer
             // fetched before an adopt is out of date afterwards.
             EXPECT_EQ(pool.renderTargets[own].texture, t1);
             EXPECT_EQ(pool.renderTargets[own].surface, s1);
             EXPECT_TRUE(pool.renderTargets[own].inUse);
             EXPECT_EQ(pool.renderTargets[scratch].texture, t0);
             EXPECT_FALSE(pool.renderTargets[scratch].inUse);
             EXPECT_FALSE(pool.adopt(own, scratch)) << "the scratch entry is free now";
             // The old texture was parked in the scratch entry, not destroyed, so the next get
             // with this key hands out t0 again.
             EXPECT_EQ(pool.get(kTarget, &t, &s), scratch);
             EXPECT_EQ(t, t0);
             EXPECT_EQ(s, s0);
         }},
        {"a shared entry is free after its last owner; a writer leaves it for the fresh "
         "entry and the other owners keep the old texture",
         [&](clTexturePool& pool) {
             IDirect3DTexture9 *t0, *t1;
             IDirect3DSurface9 *s0, *s1;
             int own = pool.get(kTarget, &t0, &s0);
             // The list holds one entry, so own + 1 lies just past its end and must be refused,
             // not read.
             EXPECT_FALSE(pool.share(own + 1)) << "no such entry";
             EXPECT_FALSE(pool.shared(own));
             ASSERT_TRUE(pool.share(own));
             EXPECT_TRUE(pool.shared(own));
             int scratch = pool.get(kTarget, &t1, &s1);
             EXPECT_FALSE(pool.adopt(own, scratch)) << "adopt leaves a shared entry alone";
             // The result is the index the writer owns from now on. Here it gives up its share of
             // own, taking that entry from two owners to one, and moves to scratch, so a caller
             // must store the returned index.
             EXPECT_EQ(pool.adoptInto(own, scratch), scratch);
             EXPECT_EQ(pool.entryOf(t1), scratch);
             EXPECT_EQ(pool.renderTargets[own].texture, t0);
             EXPECT_TRUE(pool.renderTargets[own].inUse);
             EXPECT_FALSE(pool.shared(own));
             EXPECT_EQ(pool.renderTargets[scratch].texture, t1);
             EXPECT_TRUE(pool.renderTargets[scratch].inUse);
             // Back to two owners: the first release below only lowers the count, and the second
             // frees the entry.
             ASSERT_TRUE(pool.share(own));
             pool.release(own);
             EXPECT_TRUE(pool.renderTargets[own].inUse) << "one owner is left";
             pool.release(own);
             EXPECT_FALSE(pool.renderTargets[own].inUse);
             EXPECT_FALSE(pool.share(own)) << "a free entry cannot be shared";
         }},
        {"staging entries live in system memory whatever the key's usage",
         [&](clTexturePool& pool) {
             // Direct3D 9 allows render targets only in the default pool, so the usage in the key
             // has to be dropped for a system memory texture.
             EXPECT_EQ(pool.getStaging(kTarget, &t, &s), 0);
             D3DSURFACE_DESC desc;
             s->GetDesc(&desc);
             EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
             EXPECT_EQ(desc.Usage, 0u);
             EXPECT_EQ(pool.getStaging(kTarget, &t, &s), 1);
             pool.releaseStaging(0);
             EXPECT_EQ(pool.getStaging(kTarget, &t, &s), 0);
             // Staging entries are indexed in a list of their own, so their indices belong to
             // releaseStaging and not to release.
             EXPECT_TRUE(pool.renderTargets.empty());
         }},
        {"a texture the device refuses is never handed out as if valid",
         [&](clTexturePool& pool) {
             D3DCAPS9 caps;
             device->GetDeviceCaps(&caps);
             // One texel beyond the device's width limit; the empty key below covers the other end
             // with a width of 0.
             clTextureKey huge{(int)caps.MaxTextureWidth + 1, 1, D3DFMT_R32F,
                               D3DUSAGE_RENDERTARGET};
             clTextureKey empty{0, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET};
             for (const clTextureKey& key : {huge, empty}) {
                 EXPECT_EQ(pool.get(key, &t, &s), -1);
                 // Both outputs must be cleared on failure, since t and s may still hold pointers
                 // from earlier calls.
                 EXPECT_EQ(t, nullptr);
                 EXPECT_EQ(s, nullptr);
                 EXPECT_EQ(pool.getStaging(key, &t, &s), -1);
             }
             EXPECT_TRUE(pool.renderTargets.empty());
             pool.reserve(huge.width, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 1);
             pool.reserve(4, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET, 1);
             // reserve only records a key, so an impossible size shows up here, as the returned
             // error.
             EXPECT_EQ(pool.allocatePending(false), D3DERR_INVALIDCALL);
             EXPECT_EQ(pool.get(huge, &t, &s), -1);        // the failed entry is skipped
             EXPECT_GE(pool.get(kTarget, &t, &s), 0);      // the others were made
             EXPECT_NE(t, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pool per case makes indices start at 0 again, and it goes out of scope while the
        // device is still alive to take its textures back.
        clTexturePool pool(device);
        c.check(pool);
    }
}

TEST_F(TexturePoolTest, ASecondInitIsRefusedAndReleaseEndsTheDefaultContext) {
    ASSERT_EQ(clInitDevice(device), S_OK);
    clContext* context = clDefaultContext();
    ASSERT_NE(context, nullptr);
    // clPool points into the default context, so it is valid just as long as that context.
    EXPECT_EQ(clPool, &context->pool());
    EXPECT_EQ(clDevice, device);
    EXPECT_EQ(clInitDevice(device), clErrorStarted) << "a live default context";
    EXPECT_EQ(clDefaultContext(), context);
    EXPECT_EQ(clPool, &context->pool());
    clReleaseDevice();
    EXPECT_EQ(clDefaultContext(), nullptr);
    EXPECT_EQ(clPool, nullptr);
    EXPECT_EQ(clDevice, nullptr);
    clReleaseDevice();  // harmless when down
    // Starting again after a shutdown must work, so the refusal above depends on a live context
    // and not on an earlier start.
    ASSERT_EQ(clInitDevice(device), S_OK);
    clReleaseDevice();
}

TEST_F(TexturePoolTest, ObjectsThatOutliveTheLibraryTouchNothingAndEveryTextureHasOneOwner) {
    ASSERT_EQ(clInitDevice(device), S_OK);
    // Held by raw pointers because they must be deleted at a chosen point, after the library they
    // were made under has gone.
    auto* scalar = new clFloat(device);
    auto* vector = new clVector1(device, 4, 4, false);
    // Writes adopt scratch targets.
    ASSERT_EQ(scalar->setValue(2.0f), S_OK);
    ASSERT_EQ(scalar->addScalar(1.0f), S_OK);
    ASSERT_EQ(vector->clear(), S_OK);
    ASSERT_EQ(vector->multiplyScalar(2.0f), S_OK);
    std::set<IDirect3DTexture9*> textures;
    for (const clPoolEntry& entry : clPool->renderTargets) textures.insert(entry.texture);
    EXPECT_EQ(textures.size(), clPool->renderTargets.size()) << "a texture sits in two entries";
    // Writes exchange textures between entries, so an object's cached texture and its poolIndex
    // must change together; otherwise it would draw to one texture and release another.
    EXPECT_EQ(clPool->renderTargets[scalar->poolIndex].texture, scalar->texture);
    EXPECT_EQ(clPool->renderTargets[vector->poolIndex].texture, vector->texture);

    // The report is written to stderr during the shutdown, so capturing has to start before it. It
    // counts 2, one entry for each object, which also shows that the scratch targets were given
    // back.
    testing::internal::CaptureStderr();
    clReleaseDevice();  // too early: the two objects still hold entries
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "2 pool textures were still in use"),
              std::string::npos);

    // A new pool whose first entries are held: the late deletions must leave them.
    ASSERT_EQ(clInitDevice(device), S_OK);
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    // The new pool hands out its lowest indices, which the old objects' poolIndex may also name. A
    // late delete that released by index alone would free an entry held here.
    const int a = clPool->get({1, 1, D3DFMT_R32F, D3DUSAGE_RENDERTARGET}, &t, &s);
    const int b = clPool->get({4, 4, D3DFMT_R32F, D3DUSAGE_RENDERTARGET}, &t, &s);
    delete scalar;
    delete vector;
    EXPECT_TRUE(clPool->renderTargets[a].inUse);
    EXPECT_TRUE(clPool->renderTargets[b].inUse);
    // Given back before the shutdown, so that no entry is still in use when the pool goes.
    clPool->release(a);
    clPool->release(b);
    clReleaseDevice();
    // The fixture checks that every texture and surface was released once.
}
