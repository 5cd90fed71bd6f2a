// The library's effects missing, broken or lacking a name: every class that
// needs one fails to create, returns the failure, holds nothing, and the
// first failure is kept with a message naming the file, what is missing and
// the folders searched. The process goes on, and once the files are back the
// same classes work. Compiler warnings reach the handler the caller set.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/library_names.h"
#include "gpu_core/cl_float.h"
#include "gpu_solvers/cl_conj_grad_solver.h"
#include "gpu_solvers/cl_crni_vector.h"
#include "gpu_solvers/cl_stencil_matrix.h"
#include "library_fixture.h"
#include "media/media_files.h"
#include "platform/win32/text_encoding.h"
#include "scratch_folder.h"

namespace {

// Reads the whole file as raw bytes. A file that can't be opened gives an empty string, not an
// error.
std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The library with its media searched in a scratch folder that holds a copy
// of shader/ to spoil.
class LibraryEffectsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ASSERT_TRUE(scratch.valid());
        std::filesystem::copy(installedEffects(), scratch.path() / "shader");
        folder = scratch.path().string() + "/";
        setMediaSearchFolders({wideFromUtf8(folder)});
    }
    void TearDown() override {
        setMediaSearchFolders({});
        clSetCompilerMessageHandler(nullptr, nullptr);
        LibraryTest::TearDown();
    }
    // The library's effects where it finds them, in the build tree's data
    // folder of the library.
    static std::string installedEffects() { return utf8FromWide(libraryDataFolder()) + "shader/"; }
    std::filesystem::path effectFile(const std::string& name) const {
        return scratch.path() / "shader" / name;
    }
    void restore(const std::string& name) const {
        std::filesystem::copy_file(installedEffects() + name, effectFile(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void rename(const std::string& file, const std::string& name) const {
        const std::string text = slurp(effectFile(file));
        const std::regex word("\\b" + name + "\\b");
        ASSERT_TRUE(std::regex_search(text, word)) << file << " uses " << name;
        scratch.write("shader/" + file, std::regex_replace(text, word, name + "Renamed"));
    }
    // A fresh default context, which has loaded no effect yet.
    void restart() {
        clReleaseDevice();
        ASSERT_EQ(clInitDevice(device), S_OK);
    }

    ScratchFolder scratch;
    std::string folder;
};

// A right-hand side of an 8 x 4 grid rendered from two flat levels.
template <typename RightHandSide, typename Level>
bool rendersRightHandSide(IDirect3DDevice9* device) {
    // Constructors return no result, so a failed creation shows as a null texture. It is tested
    // first, and the && chain then skips the drawing calls.
    RightHandSide rhs(device, 8, 4, false);
    Level last(device, 8, 4, false), current(device, 8, 4, false);
    rhs.setParameters(1, 0.3f, 1, 1);
    return rhs.texture && SUCCEEDED(last.clear()) && SUCCEEDED(current.clear()) &&
           SUCCEEDED(rhs.computeRHS(&last, &current));
}

// One object of a class that needs an effect: made, and whether it works.
struct Creation {
    // Matched by text against the class lists of the first test, so the spelling must agree in
    // both places.
    const char* what;
    // Makes its objects as locals, so they are destroyed before it returns and the caller can then
    // check that nothing is held.
    std::function<bool(IDirect3DDevice9*)> makeAndCheck;
};

const Creation creations[] = {
    {"clVector1",
     [](IDirect3DDevice9* device) {
         clVector1 v;
         const HRESULT made = v.create(device, 8, 4, false, D3DFMT_R32F);
         // Holds in the failing case too: a failed create must leave no texture behind.
         EXPECT_EQ(SUCCEEDED(made), v.texture != nullptr);
         return SUCCEEDED(made) && SUCCEEDED(v.clear());
     }},
    {"clFloat",
     [](IDirect3DDevice9* device) {
         // 2 times 3 is exactly 6 in floating point, so the value read back can be compared with
         // ==.
         clFloat s(device);
         return s.texture && SUCCEEDED(s.setValue(2.0f)) && SUCCEEDED(s.multiplyScalar(3.0f)) &&
                s.getValue() == 6.0f;
     }},
    {"clCrNiVector", rendersRightHandSide<clCrNiVector, clVector1>},
    {"clCrNiVector4", rendersRightHandSide<clCrNiVector4, clVector4>},
    {"clStencilMatrix",
     [](IDirect3DDevice9* device) {
         clStencilMatrix m(device, 8, 4, 1, 0.3f, 1, 1);
         clVector1 x(device, 8, 4, false), out(device, 8, 4, false);
         return m.multiplies(&x) && SUCCEEDED(x.clear()) && SUCCEEDED(m.multiply(0, &x, nullptr, &out));
     }},
    {"clConjGradSolver",
     [](IDirect3DDevice9* device) {
         // Nothing here deletes x, b or the matrix. The instance counts checked afterwards reach
         // zero only if the solver destroys them, so they must come from new and not be locals.
         auto* x = new clVector1(device, 8, 4, false);
         auto* b = new clVector1(device, 8, 4, false);
         clConjGradSolver solver(new clStencilMatrix(device, 8, 4, 1, 0.3f, 1, 1), x, b, 1);
         return solver.usable() && SUCCEEDED(x->clear()) && SUCCEEDED(b->clear()) &&
                solver.solve(2) == 2;
     }},
};

}  // namespace

TEST_F(LibraryEffectsTest, EveryClassFailsWithoutItsEffectHoldsNothingAndWorksOnceItIsBack) {
    struct Case {
        const char* file;
        std::vector<const char*> classes;  // those that need the file
    } cases[] = {
        {"clVector.fx",
         {"clVector1", "clCrNiVector", "clCrNiVector4", "clStencilMatrix", "clConjGradSolver"}},
        {"clFloat.fx", {"clConjGradSolver", "clFloat"}},
        {"clCrNiVector.fx", {"clCrNiVector", "clCrNiVector4", "clStencilMatrix", "clConjGradSolver"}},
    };
    for (const Case& c : cases)
        for (const Creation& creation : creations) {
            const bool needs = std::find_if(c.classes.begin(), c.classes.end(), [&](const char* n) {
                                   return std::string(n) == creation.what;
                               }) != c.classes.end();
            SCOPED_TRACE(std::string(c.file) + " missing, " + creation.what);
            std::filesystem::remove(effectFile(c.file));  // restored after each class
            restart();
            EXPECT_EQ(creation.makeAndCheck(device), !needs);
            EXPECT_EQ(clPool->entriesInUse(), 0) << "a failed creation keeps a pool entry";
            const clError& error = clEffectError();
            if (needs) {
                EXPECT_TRUE(FAILED(error.result));
                EXPECT_EQ(error.kind, EffectFailure::fileNotFound);
                EXPECT_EQ(error.fileName, c.file);
                EXPECT_TRUE(contains(error.message,
                                     "Critical Error: File '" + std::string(c.file) + "' not found."))
                    << error.message;
                EXPECT_TRUE(contains(error.message, "shader/" + std::string(c.file))) << error.message;
                EXPECT_TRUE(contains(error.message, folder)) << error.message;
                EXPECT_TRUE(contains(error.message, "ONDIVEX_DATA_DIR")) << error.message;
            } else {
                EXPECT_EQ(error.result, S_OK) << error.message;
            }
            restore(c.file);
            // The context kept nothing of the failure: with the file back
            // the class works on it.
            EXPECT_TRUE(creation.makeAndCheck(device)) << "with the file back";
        }
}

// A file that is there but lacks a name the library uses, or does not
// compile: the same failure, with the name or the compiler's message.
TEST_F(LibraryEffectsTest, AFileLackingANameOrNotCompilingFailsWithWhatIsWrong) {
    struct Case {
        const char* file;
        const char* spoiled;  // renamed, or "" for a compile error
        const char* expected;
        EffectFailure kind;
        int creation;  // index in creations
    } cases[] = {
        {"clVector.fx", "tVectorAdd", "has no technique 'tVectorAdd'", EffectFailure::nameMissing, 0},
        {"clVector.fx", "fMultiply2", "parameter 'fMultiply2'", EffectFailure::nameMissing, 5},
        {"clFloat.fx", "tDivZClFloat", "has no technique 'tDivZClFloat'", EffectFailure::nameMissing, 1},
        {"clCrNiVector.fx", "tCompRHS", "has no technique 'tCompRHS'", EffectFailure::nameMissing, 2},
        {"clCrNiVector.fx", "tCompRHS4", "technique 'tCompRHS4'", EffectFailure::nameMissing, 3},
        {"clCrNiVector.fx", "tStencilProduct", "technique 'tStencilProduct'",
         EffectFailure::nameMissing, 4},
        {"clFloat.fx", "", "clFloat.fx(1", EffectFailure::compileFailed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.spoiled);
        if (*c.spoiled)
            rename(c.file, c.spoiled);
        else
            scratch.write("shader/" + std::string(c.file),
                          "undeclaredType broken;\n" + slurp(effectFile(c.file)));
        restart();
        EXPECT_FALSE(creations[c.creation].makeAndCheck(device));
        EXPECT_EQ(clPool->entriesInUse(), 0);
        const clError& error = clEffectError();
        EXPECT_TRUE(FAILED(error.result));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_TRUE(contains(error.message, c.expected)) << error.message;
        if (c.kind == EffectFailure::nameMissing) {
            EXPECT_TRUE(contains(error.message, "Critical Error: File '" + folder + "shader/" +
                                                    c.file + "' has no "))
                << error.message;
        }
        restore(c.file);
        EXPECT_TRUE(creations[c.creation].makeAndCheck(device));
    }
}

TEST_F(LibraryEffectsTest, TheFirstFailureIsKeptUntilTheLibraryStartsAgain) {
    std::filesystem::remove(effectFile("clFloat.fx"));
    rename("clVector.fx", "tPackVector");
    clFloat scalar(device);
    clVector1 vector(device, 4, 4, false);
    EXPECT_EQ(clEffectError().fileName, "clFloat.fx");
    EXPECT_TRUE(contains(clEffectError().message, "not found")) << clEffectError().message;
    // The library started again forgets it.
    restore("clVector.fx");
    restore("clFloat.fx");
    restart();
    EXPECT_EQ(clEffectError().result, S_OK);
    EXPECT_EQ(clEffectError().message, "");
}

TEST_F(LibraryEffectsTest, CompilerWarningsGoToTheHandlerAndTheEffectLoads) {
    // The driver's shader cache skips compiling, and so warning, for code it
    // has seen before: a comment unique to this run keeps the code new.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // Reading an unset variable is what draws the warning. The process id keeps two runs apart
    // even if their clock values are equal.
    scratch.write("shader/clFloat.fx", "// run " + std::to_string(now) + " " +
                                           std::to_string(getpid()) + "\n" +
                                           "float unsetWarning() { float u; return u; }\n" +
                                           slurp(effectFile("clFloat.fx")));
    struct Heard {
        int calls = 0;
        std::string file, text;
    } heard;
    // A lambda without captures converts to a plain function pointer, so its state has to travel
    // through the context pointer. heard must therefore outlive the registration.
    clSetCompilerMessageHandler(
        [](const char* file, const char* text, void* context) {
            auto* h = static_cast<Heard*>(context);
            ++h->calls;
            h->file = file;
            h->text = text;
        },
        &heard);
    EXPECT_TRUE(creations[1].makeAndCheck(device));
    EXPECT_EQ(clEffectError().result, S_OK);
    // One load must give exactly one call, with the bare file name and no folder.
    ASSERT_EQ(heard.calls, 1);
    EXPECT_EQ(heard.file, "clFloat.fx");
    EXPECT_TRUE(contains(heard.text, "warning")) << heard.text;
    // Without a handler the library says nothing.
    clSetCompilerMessageHandler(nullptr, nullptr);
    // Capturing starts after the handler is removed, so whatever the library prints in its place
    // would be caught.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The file still holds the unset variable from above, so the compiler has the same cause to
    // warn. The new first line makes the code new to the cache again.
    scratch.write("shader/clFloat.fx", "// again " + std::to_string(now) + "\n" +
                                           slurp(effectFile("clFloat.fx")));
    EXPECT_TRUE(creations[1].makeAndCheck(device));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
