// Media routines: finding files in their three places, the missing-file box,
// effect loading with its compiler messages, the texture made from one
// image, and filled vertex buffers. Boxes are switched off and recorded.
#include <png.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "framework/media/image_texture.h"
#include "framework/media/media_messages.h"
#include "framework/library_names.h"
#include "media/media_files.h"
#include "media/vertex_buffers.h"
#include "platform/d3d9/gl.h"
#include "platform/d3dx9/d3dx9image.h"
#include "framework/win32/messagebox.h"
#include "platform/win32/text_encoding.h"
#include "program_run.h"
#include "scratch_folder.h"

namespace {

// One message box as the observer receives it; type holds the MB_ flags, such as MB_ICONERROR.
struct RecordedBox {
    std::wstring caption, text;
    UINT type;
};

// Records every box; dialogs stay off so nothing waits for a user.
class BoxRecorder {
public:
    // The observer captures this, so the recorder must stay at its address for as long as it is
    // registered. Tests that expect several boxes in turn clear the vector themselves.
    BoxRecorder() {
        setMessageBoxesShown(false);
        setMessageBoxObserver(
            [this](const std::wstring& caption, const std::wstring& text, UINT type) {
                boxes.push_back({caption, text, type});
            });
    }
    // Detaches the observer, which would otherwise point to a destroyed object. Boxes stay
    // switched off afterwards.
    ~BoxRecorder() { setMessageBoxObserver(nullptr); }

    std::vector<RecordedBox> boxes;
};

// The working directory is <scratch>/program, so "./" is the program's
// folder, "../" its parent and "shader/" a folder inside it.
class MediaFilesTest : public testing::Test {
protected:
    // The folder has to exist before the guard is made for it. A failed assertion in SetUp keeps
    // the test body from running.
    void SetUp() override {
        ASSERT_TRUE(scratch.valid());
        std::filesystem::create_directories(scratch.path() / "program" / "shader");
        workingDirectory = std::make_unique<WorkingDirectoryGuard>(scratch.path() / "program");
    }
    void TearDown() override { workingDirectory.reset(); }

    // Writes `contents` as <place>/<name>, place being "shader", "here" or "parent".
    void place(const std::string& where, const std::string& name, const std::string& contents) {
        // Any other name, "parent" included, means the scratch folder itself, which is "../" as
        // seen from program.
        const std::string folder = where == "shader" ? "program/shader/"
                                   : where == "here" ? "program/"
                                                     : "";
        scratch.write(folder + name, contents);
    }

    // Declared before the guard so that it is destroyed after it; TearDown ends the guard earlier
    // still.
    ScratchFolder scratch;
    std::unique_ptr<WorkingDirectoryGuard> workingDirectory;
    BoxRecorder recorder;
};

// Each case puts a copy in some of the three places and expects the path of the first in the order
// shader, here, parent. With no copy the result is an empty string, not null.
TEST_F(MediaFilesTest, FindsTheFirstOfFolderHereAndParent) {
    struct Case {
        std::vector<std::string> places;
        std::wstring expected;
    };
    const Case cases[] = {
        {{"shader"}, L"shader/x.fx"}, {{"shader", "here", "parent"}, L"shader/x.fx"},
        {{"here"}, L"./x.fx"},        {{"here", "parent"}, L"./x.fx"},
        {{"parent"}, L"../x.fx"},     {{}, L""},
    };
    for (const Case& c : cases) {
        // Takes away the copies of the previous case; removing a file that is not there is no
        // error.
        std::filesystem::remove(scratch.path() / "program/shader/x.fx");
        std::filesystem::remove(scratch.path() / "program/x.fx");
        std::filesystem::remove(scratch.path() / "x.fx");
        std::string where;
        // The comma joins two actions for each place: write the file, then note the place for the
        // failure message.
        for (const std::string& p : c.places) place(p, "x.fx", "text"), where += p + " ";
        wchar_t* found = findMediaFile(L"x.fx", L"shader/");
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::wstring(found), c.expected) << "file in: " << where;
        // The caller owns the returned array, an empty result included, and frees it with
        // delete[].
        delete[] found;
    }
    EXPECT_TRUE(recorder.boxes.empty()) << "searching shows no box";
}

TEST_F(MediaFilesTest, EachSearchFolderIsTriedInTurnWithAllThreeCandidates) {
    // Two more folders after the working directory (<scratch>/program):
    // <scratch>/a/first/ and <scratch>/second/; "shader/x.fx" in the second
    // loses to "x.fx" beside the first, since folders come first.
    const std::wstring first = wideFromUtf8(scratch.file("a/first")) + L"/";
    // The closing slash belongs to the folder's name, because a result is the folder followed
    // directly by the candidate, as in second + "shader/x.fx".
    const std::wstring second = wideFromUtf8(scratch.file("second")) + L"/";
    // This list is shared by the whole process, so the test has to take it back at its end. The
    // empty string stands for the working directory.
    setMediaSearchFolders({L"", first, second});
    struct Case {
        std::vector<std::string> files;  // relative to the scratch folder
        std::wstring found;              // by findMediaFile(L"x.fx", L"shader/")
    };
    const Case cases[] = {
        {{"program/shader/x.fx", "first/shader/x.fx"}, L"shader/x.fx"},
        {{"a/first/shader/x.fx", "second/shader/x.fx"}, first + L"shader/x.fx"},
        {{"a/first/x.fx", "second/shader/x.fx"}, first + L"./x.fx"},
        {{"a/x.fx", "second/shader/x.fx"}, first + L"../x.fx"},
        {{"second/shader/x.fx"}, second + L"shader/x.fx"},
        {{"other/shader/x.fx"}, L""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(scratch.path() / "a");
        std::filesystem::remove_all(scratch.path() / "second");
        std::filesystem::remove_all(scratch.path() / "other");
        std::filesystem::remove(scratch.path() / "program/shader/x.fx");
        // The folder must exist even when it holds no file: the system resolves a/first/../x.fx by
        // passing through a/first, so the case with only a/x.fx would otherwise find nothing.
        std::filesystem::create_directories(scratch.path() / "a/first");
        std::string files;
        for (const std::string& f : c.files) scratch.write(f, "text"), files += f + " ";
        wchar_t* found = findMediaFile(L"x.fx", L"shader/");
        EXPECT_EQ(std::wstring(found), c.found) << "files: " << files;
        delete[] found;
    }
    // A path relative to the folders: the first folder that holds it.
    scratch.write("second/textures/pool.png", "x");
    // The working directory comes first in the list but does not hold the file yet, so the answer
    // carries the second folder's name. Once a copy is written there, the same call returns the
    // bare relative path.
    EXPECT_EQ(findMediaPath(L"textures/pool.png"), second + L"textures/pool.png");
    scratch.write("program/textures/pool.png", "x");
    EXPECT_EQ(findMediaPath(L"textures/pool.png"), L"textures/pool.png");
    EXPECT_EQ(findMediaPath(L"textures/none.png"), L"");
    EXPECT_EQ(findMediaPath(L""), L"");
    // Drops the three folders of this test, which would otherwise still be searched by the tests
    // that follow.
    setMediaSearchFolders({});
}

// A folder the program is run from must not replace its media: the folder
// named by the environment comes first, the working directory last.
TEST_F(MediaFilesTest, TheEnvironmentsFolderComesFirstAndTheWorkingDirectoryLast) {
    // Nothing has been written below this folder when the loop lists it, so a folder is listed by
    // its name alone, without regard to what it holds.
    const std::string named = scratch.file("data");
    struct Case {
        // An empty value counts as unset: it must add no folder to the list.
        const char* value;  // of ONDIVEX_DATA_DIR; null: unset
        bool listed;
    } cases[] = {{nullptr, false}, {"", false}, {named.c_str(), true}};
    // Counts the folders listed without the variable, so that the test does not depend on how many
    // there are. The lambda runs at once, which lets the count be const.
    const size_t standard = [] {
        unsetenv("ONDIVEX_DATA_DIR");
        return mediaSearchFolders().size();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? std::string("\"") + c.value + "\"" : "unset");
        if (c.value) setenv("ONDIVEX_DATA_DIR", c.value, 1);
        else unsetenv("ONDIVEX_DATA_DIR");
        const std::vector<std::wstring> folders = mediaSearchFolders();
        ASSERT_EQ(folders.size(), standard + (c.listed ? 1 : 0));
        if (c.listed) {
            // The variable's value has no closing slash; the list adds it, so that a relative path
            // can be appended.
            EXPECT_EQ(folders.front(), wideFromUtf8(named) + L"/");
        }
        EXPECT_EQ(folders.back(), L"");
    }
    // Media there win over the same files in the working directory, as an
    // effect's bare name and as a path below the folder.
    scratch.write("program/shader/only.fx", "stale");
    // The copies in the working directory go in first and are found while alone. That shows they
    // are real rivals, so the later result in the named folder proves the order and not just a
    // missing file.
    scratch.write("program/textures/only.png", "stale");
    wchar_t* found = findMediaFile(L"only.fx", L"shader/");
    EXPECT_EQ(std::wstring(found), L"shader/only.fx") << "found in the working directory when alone";
    delete[] found;
    scratch.write("data/shader/only.fx", "text");
    scratch.write("data/textures/only.png", "x");
    found = findMediaFile(L"only.fx", L"shader/");
    EXPECT_EQ(std::wstring(found), wideFromUtf8(named) + L"/shader/only.fx");
    delete[] found;
    EXPECT_EQ(findMediaPath(L"textures/only.png"), wideFromUtf8(named) + L"/textures/only.png");
    // The environment belongs to the whole process, so the scratch folder's name must not remain
    // in it for later tests.
    unsetenv("ONDIVEX_DATA_DIR");
}

// The whole search, in order, as the programs search: a copy of a program
// in a folder bin/ of its own finds an effect and an image in the folder
// named by ONDIVEX_DATA_DIR, then beside itself, in its parent, in the
// parent's share/ondivex, in the installed data folder and last in the
// working directory; each place is taken away in turn.
TEST(MediaSearch, EveryFolderIsSearchedInItsTurn) {
    ScratchFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::filesystem::path installed = PROBE_INSTALLED_DATA_DIR;
    // This folder lies outside the scratch folder, so remains of an interrupted run could still be
    // there; they are cleared before the test and again at its end.
    std::filesystem::remove_all(installed);
    std::filesystem::create_directories(folder.path() / "prefix/bin");
    // The probe has to be copied, not called where it was built, because its search starts from
    // the folder of the running executable.
    std::filesystem::copy_file(MEDIA_SEARCH_PROBE, folder.path() / "prefix/bin/probe");
    std::filesystem::create_directories(folder.path() / "work");
    // The executable's folder is known by its real path.
    const std::string base = std::filesystem::canonical(folder.path()).string();
    // Listed in the order of the search. The loop below relies on it: pass number first expects
    // places[first], with the earlier places already emptied.
    const std::string places[] = {base + "/data", base + "/prefix/bin", base + "/prefix",
                                  base + "/prefix/share/ondivex", installed.string(), base + "/work"};
    for (const std::string& place : places)
        for (const char* file : {"/shader/probe.fx", "/textures/probe.png"}) {
            std::filesystem::create_directories(std::filesystem::path(place + file).parent_path());
            std::ofstream(place + file) << "x";
        }
    // Runs one pass more than there are places. With six places, pass 5 expects the working
    // directory and pass 6 finds them all empty.
    for (size_t first = 0; first <= std::size(places); ++first) {
        const bool last = first + 1 == std::size(places), none = first == std::size(places);
        SCOPED_TRACE(none ? "nowhere" : places[first]);
        // The shell changes to the working folder and sets the variable for this one command, so
        // the test's own directory and environment stay as they were.
        const ProgramRun run = runCommand(
            folder, "cd " + shellWord(base + "/work") + " && ONDIVEX_DATA_DIR=" + shellWord(base + "/data") +
                        " " + shellWord(base + "/prefix/bin/probe") +
                        " probe.fx shader/ textures/probe.png");
        ASSERT_EQ(run.status, 0) << run.err;
        // The working directory's are named relative to it.
        const std::string where = none ? "" : last ? "" : places[first] + "/";
        // The probe prints each result on its own line, so two empty results come out as two line
        // ends. It still exits with 0 when nothing is found.
        const std::string expected =
            none ? "\n\n" : where + "shader/probe.fx\n" + where + "textures/probe.png\n";
        EXPECT_EQ(run.out, expected);
        if (!none) {
            // Empties the place just found, so the next pass has to fall through to the following
            // one.
            std::filesystem::remove(places[first] + "/shader/probe.fx");
            std::filesystem::remove(places[first] + "/textures/probe.png");
        }
    }
    std::filesystem::remove_all(installed);
}

// A name that exists is not enough: the search must accept regular files only. Here the shader
// folder holds a directory, a FIFO and a link to a device, and each must give an empty string.
TEST_F(MediaFilesTest, FoldersAndEmptyNamesAreNotFiles) {
    std::filesystem::create_directories(scratch.path() / "program/shader/dir.fx");
    wchar_t* found = findMediaFile(L"dir.fx", L"shader/");
    EXPECT_EQ(std::wstring(found), L"");
    delete[] found;
    // Nor are a FIFO (nobody writes to it: the search must not wait) or a device.
    ASSERT_EQ(mkfifo((scratch.path() / "program/shader/fifo.fx").c_str(), 0600), 0);
    // The link is there to be followed: its target is a device that can be read without end, so
    // the kind of the target decides, not that of the link.
    std::filesystem::create_symlink("/dev/zero", scratch.path() / "program/shader/zero.fx");
    for (const wchar_t* name : {L"fifo.fx", L"zero.fx"}) {
        found = findMediaFile(name, L"shader/");
        EXPECT_EQ(std::wstring(found), L"") << name;
        delete[] found;
    }
    found = findMediaFile(L"", L"shader/");
    EXPECT_EQ(std::wstring(found), L"");
    delete[] found;
    // Null for both the name and the folder is allowed and gives an empty string that is freed
    // like the others.
    found = findMediaFile(nullptr, nullptr);
    EXPECT_EQ(std::wstring(found), L"");
    delete[] found;
}

// The first argument is the path that is tested, the second only the name shown in the box. They
// differ in these cases so that a mix-up would appear in the text.
TEST_F(MediaFilesTest, CheckFileExistsShowsTheNameItIsGiven) {
    place("here", "present.txt", "x");
    EXPECT_EQ(checkFileExists(L"./present.txt", L"present.txt"), S_OK);
    EXPECT_TRUE(recorder.boxes.empty());

    struct Case {
        const wchar_t* path;
        const wchar_t* shown;
    };
    const Case missing[] = {
        {L"./absent.txt", L"absent.txt"},
        {L"", L"empty.fx"},
        {nullptr, L"null.fx"},
        {L"shader", L"shader"},  // a folder, not a file
    };
    // A missing file is also reported on standard error; capturing it keeps the test's output
    // readable and lets the first line be checked below.
    testing::internal::CaptureStderr();
    for (const Case& c : missing) {
        recorder.boxes.clear();
        EXPECT_EQ(checkFileExists(c.path, c.shown), E_FAIL) << utf8FromWide(c.shown);
        // An assertion rather than an expectation, because the next lines read element 0.
        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].caption, L"Critical Error");
        EXPECT_EQ(recorder.boxes[0].text,
                  L"Critical Error: File '" + std::wstring(c.shown) + L"' not found.");
        EXPECT_EQ(recorder.boxes[0].type, MB_ICONERROR);
    }
    // Four messages are captured, and the comparison takes the first line with its line end.
    // Without a line end, npos + 1 wraps to 0 and the empty string fails the comparison.
    const std::string written = testing::internal::GetCapturedStderr();
    // On standard error the caption, which the text already opens with, shows once.
    EXPECT_EQ(written.substr(0, written.find('\n') + 1),
              "Critical Error: File 'absent.txt' not found.\n")
        << written;
}

// ============================================================ effects

// A valid effect whose technique is called `technique`.
std::string fillEffect(const std::string& technique,
                       const std::string& pixelBody = "return vec4(fValue);") {
    return "uniform float fValue;\n"
           "vec4 vsQuad(vec3 position, vec2 texCoord, out vec2 uv) { uv = texCoord; return "
           "vec4(position, 1.0); }\n"
           "vec4 psFill(vec2 uv) { " +
           pixelBody +
           " }\n"
           "technique " +
           technique +
           " {\n"
           "    pass P0 {\n"
           "        VertexShader = compile vs_2_0 vsQuad();\n"
           "        PixelShader = compile PS_PROFILE psFill();\n"
           "    }\n"
           "}\n";
}

class EffectLoadingTest : public HeadlessDeviceTest {
protected:
    void SetUp() override {
        // The base class comes first here and last in TearDown, so its device exists for as long
        // as the test may hold an effect.
        HeadlessDeviceTest::SetUp();
        ASSERT_TRUE(scratch.valid());
        std::filesystem::create_directories(scratch.path() / "program" / "shader");
        workingDirectory = std::make_unique<WorkingDirectoryGuard>(scratch.path() / "program");
    }
    void TearDown() override {
        // The effect is released while the device still exists. Tests that release it themselves
        // set the pointer to null so that this does not happen twice.
        if (effect) effect->Release();
        workingDirectory.reset();
        HeadlessDeviceTest::TearDown();
    }
    // Writes into the member effect without releasing an earlier one, so a test that loads twice
    // has to release the first effect in between.
    HRESULT load(const wchar_t* name, const D3DXMACRO* macros = effectMacros) {
        return loadEffectFile(name, &effect, device, L"shader/", 0, macros);
    }
    size_t boxesCaptioned(const std::wstring& caption) const {
        size_t n = 0;
        // The comparison adds 1 for a matching caption and 0 otherwise.
        for (const RecordedBox& box : recorder.boxes) n += box.caption == caption;
        return n;
    }

    ScratchFolder scratch;
    std::unique_ptr<WorkingDirectoryGuard> workingDirectory;
    BoxRecorder recorder;
    ID3DXEffect* effect = nullptr;
};

TEST_F(EffectLoadingTest, PrefersTheShaderFolderThenHereThenParent) {
    struct Case {
        std::vector<std::string> places;  // each copy names its technique after its place
        const char* chosen;
    };
    const Case cases[] = {
        {{"shader", "here", "parent"}, "shader"},
        {{"here", "parent"}, "here"},
        {{"parent"}, "parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Clears all three places, so a copy left by the previous case cannot be loaded in place
        // of the expected one.
        for (const char* folder : {"program/shader/", "program/", ""})
            std::filesystem::remove(scratch.path() / (std::string(folder) + "e.fx"));
        for (const std::string& where : c.places) {
            const std::string folder = where == "shader" ? "program/shader/"
                                       : where == "here" ? "program/"
                                                         : "";
            scratch.write(folder + "e.fx", fillEffect("t_" + where));
        }
        ASSERT_EQ(load(L"e.fx"), S_OK);
        ASSERT_NE(effect, nullptr);
        // The technique's name tells which copy was read: with files here and in the parent,
        // t_here must exist in the loaded effect.
        EXPECT_NE(effect->GetTechniqueByName(("t_" + std::string(c.chosen)).c_str()), nullptr);
        effect->Release();
        effect = nullptr;
    }
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(EffectLoadingTest, MissingEffectShowsOneNotFoundBoxAndNoCompileBox) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(L"name.fx"), E_FAIL);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(effect, nullptr);
    // Exactly one box shows that a failed search ends the loading; going on to compile would add a
    // second box.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, L"Critical Error");
    const std::wstring& text = recorder.boxes[0].text;
    // Only the first line is compared whole. The lines after it name folders that depend on the
    // machine, so the next check looks for a fixed part of them.
    EXPECT_EQ(text.substr(0, text.find(L'\n')), L"Critical Error: File 'name.fx' not found.");
    EXPECT_NE(text.find(L"Looked for shader/name.fx, ./name.fx and ../name.fx in "),
              std::wstring::npos) << utf8FromWide(text);
    EXPECT_EQ(recorder.boxes[0].type, MB_ICONERROR);
}

// The message of a missing effect lists the folders searched in their order,
// the one named by ONDIVEX_DATA_DIR marked, or says that it is not set.
TEST_F(EffectLoadingTest, TheNotFoundMessageNamesTheFoldersSearched) {
    // The folder is never created: the message must name it even though it does not exist.
    const std::string named = (scratch.path() / "data").string();
    struct Case {
        const char* variable;  // null: unset
        std::wstring expected, absent;
    } cases[] = {
        {nullptr, L"ONDIVEX_DATA_DIR is not set", L"(ONDIVEX_DATA_DIR)"},
        {named.c_str(), wideFromUtf8(named) + L"/ (ONDIVEX_DATA_DIR)", L"is not set"},
    };
    const char* before = std::getenv("ONDIVEX_DATA_DIR");
    // Copied because a later setenv or unsetenv may invalidate the text that getenv returned.
    // After that, before serves only to tell whether the variable was set.
    const std::string saved = before ? before : "";
    for (const Case& c : cases) {
        if (c.variable) setenv("ONDIVEX_DATA_DIR", c.variable, 1);
        else unsetenv("ONDIVEX_DATA_DIR");
        recorder.boxes.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(load(L"name.fx"), E_FAIL);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(recorder.boxes.size(), 1u);
        const std::wstring& text = recorder.boxes[0].text;
        EXPECT_NE(text.find(c.expected), std::wstring::npos) << utf8FromWide(text);
        EXPECT_EQ(text.find(c.absent), std::wstring::npos) << utf8FromWide(text);
        // Every folder searched, in order.
        size_t at = text.find(L"../name.fx in ");
        // The walk starts at the list of folders, past the candidates. Without this position the
        // searches below would have no valid start.
        ASSERT_NE(at, std::wstring::npos) << utf8FromWide(text);
        for (const std::wstring& f : mediaSearchFolders()) {
            // Each search begins where the last folder was found, so a folder listed too early is
            // missed and the order is checked as well. The working directory is stored as an empty
            // string, which would match anywhere, so its wording is searched for instead.
            const size_t next = text.find(f.empty() ? L"the working directory" : f, at);
            EXPECT_NE(next, std::wstring::npos) << utf8FromWide(f) << " in " << utf8FromWide(text);
            at = next == std::wstring::npos ? at : next;
        }
    }
    // Puts back what the variable held before, or its absence, for the tests that follow.
    if (before) setenv("ONDIVEX_DATA_DIR", saved.c_str(), 1);
    else unsetenv("ONDIVEX_DATA_DIR");
}

TEST_F(EffectLoadingTest, CompileErrorShowsTheFileAndLine) {
    // Line 3 holds the pixel function with the undeclared name.
    scratch.write("program/shader/broken.fx", fillEffect("tBroken", "return undeclaredColour;"));
    testing::internal::CaptureStderr();
    // Any failure code will do; what matters is the box, and that no effect is handed out.
    EXPECT_TRUE(FAILED(load(L"broken.fx")));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(effect, nullptr);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, L"HLSL Compile Error");
    EXPECT_EQ(recorder.boxes[0].type, MB_ICONERROR);
    // The bracket is left open after the line number, so a column that follows it does not disturb
    // the match.
    EXPECT_NE(recorder.boxes[0].text.find(L"broken.fx(3"), std::wstring::npos)
        << utf8FromWide(recorder.boxes[0].text);
}

TEST_F(EffectLoadingTest, WarningsAreShownAndTheEffectStillLoads) {
    // The driver's shader cache skips compiling, and so warning, for code it
    // has seen before: a comment unique to this run keeps the code new.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string unique =
        "// run " + std::to_string(now) + " " + std::to_string(getpid()) + "\n";
    scratch.write("program/shader/warns.fx",
                  unique + fillEffect("tWarns", "float unset; return vec4(unset);"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(L"warns.fx"), S_OK);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(effect, nullptr);
    EXPECT_NE(effect->GetTechniqueByName("tWarns"), nullptr);
    // A warning must not cost anything but the box: the technique is there and the device accepts
    // it.
    EXPECT_EQ(effect->ValidateTechnique(effect->GetTechniqueByName("tWarns")), S_OK);
    ASSERT_EQ(boxesCaptioned(L"HLSL Compile Error"), 1u);
    EXPECT_NE(recorder.boxes[0].text.find(L"warning"), std::wstring::npos)
        << utf8FromWide(recorder.boxes[0].text);
    // Line 4: the pixel function, after the comment.
    EXPECT_NE(recorder.boxes[0].text.find(L"warns.fx(4"), std::wstring::npos)
        << utf8FromWide(recorder.boxes[0].text);
}

TEST_F(EffectLoadingTest, TheMacroTableReachesTheCompiler) {
    EXPECT_STREQ(effectMacros[0].Name, "PS_PROFILE");
    EXPECT_STREQ(effectMacros[0].Definition, "ps_2_a");
    // The table has one macro and ends with an entry whose two pointers are null, the mark by
    // which a reader finds its end.
    EXPECT_EQ(effectMacros[1].Name, nullptr);
    EXPECT_EQ(effectMacros[1].Definition, nullptr);

    // The #error line turns a lost macro into a failed compilation, so loading succeeds only when
    // the table has reached the preprocessor.
    scratch.write(
        "program/shader/needs.fx",
        "#ifndef PS_PROFILE\n#error PS_PROFILE is not defined\n#endif\n" + fillEffect("tNeeds"));
    EXPECT_EQ(load(L"needs.fx"), S_OK);
    EXPECT_EQ(boxesCaptioned(L"HLSL Compile Error"), 0u);
    // Released here because the next load writes to the same pointer.
    if (effect) effect->Release(), effect = nullptr;

    testing::internal::CaptureStderr();
    // The counterpart: with no macros the same file must fail, which shows that the definition
    // came from the table. The earlier load added no compile box, so the count becomes 1.
    EXPECT_TRUE(FAILED(load(L"needs.fx", nullptr)));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxesCaptioned(L"HLSL Compile Error"), 1u);
}

// ============================================================ textures from images

class ImageTextureTest : public HeadlessDeviceTest {
protected:
    void SetUp() override {
        HeadlessDeviceTest::SetUp();
        ASSERT_TRUE(scratch.valid());
        // The path has no closing slash; the loader puts one between folder and file name, as the
        // missing-image message shows.
        folder = wideFromUtf8(scratch.file("textures"));
        std::filesystem::create_directories(scratch.path() / "textures");
    }
    void TearDown() override {
        // The texture goes before the base class takes the device down.
        if (texture) texture->Release();
        HeadlessDeviceTest::TearDown();
    }

    // A 4 × 4 image: row 0 red, the rest blue, pixel (3, 3) opaque black.
    void writeImage() {
        // Sixteen pixels of four bytes, R, G, B, A. Index i counts along the rows, so i < 4 is row
        // 0 and i = 15 is pixel (3, 3).
        std::vector<uint8_t> rgba(4 * 4 * 4);
        for (int i = 0; i < 16; ++i) {
            const uint8_t pixel[4] = {uint8_t(i < 4 ? 255 : 0), 0, uint8_t(i < 4 ? 0 : 255), 255};
            std::memcpy(&rgba[i * 4], pixel, 4);
        }
        // Clears three bytes at offset 60 and leaves the alpha at 255, so the pixel is opaque
        // black, the colour that loading must turn transparent.
        std::memset(&rgba[15 * 4], 0, 3);
        png_image image;
        // libpng requires the structure to be zeroed, its opaque pointer included, before version
        // and format are filled in.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = 4;
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 lets libpng work it out from width and format. A failed assertion
        // returns from this helper only; the calling test goes on.
        ASSERT_TRUE(png_image_write_to_file(&image, scratch.file("textures/pool.png").c_str(), 0,
                                            rgba.data(), 0, nullptr));
    }

    ScratchFolder scratch;
    std::wstring folder;
    BoxRecorder recorder;
    IDirect3DTexture9* texture = nullptr;
};

TEST_F(ImageTextureTest, TheTextureHoldsTheImageWithBlackKeyedOut) {
    writeImage();
    // A copy of the counters, so the difference afterwards counts only the uploads of this one
    // load.
    const D3DDeviceCounters before = device->counters();
    ASSERT_EQ(loadImageTexture(folder.c_str(), &texture, D3DFMT_A8R8G8B8, device, 4, 4, L"pool.png"),
              S_OK);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(device->counters().uploads - before.uploads, 1u);
    EXPECT_EQ(device->liveObjectCount(), liveAtStart + 1) << "only the texture stays alive";

    // Read the texels straight from GL (bytes B, G, R, A; row 0 first).
    device->makeCurrent();
    glBindTexture(GL_TEXTURE_2D, texture->glName());
    // Filled with a pattern that no expected texel has, so a read that delivers nothing cannot
    // pass.
    std::vector<uint32_t> texels(16, 0x12345678u);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    for (int i = 0; i < 16; ++i) {
        // Read as a little-endian number, the bytes B, G, R, A become 0xAARRGGBB: red is
        // 0xFFFF0000 and blue 0xFF0000FF. The keyed pixel is 0 in all four channels, not just in
        // alpha.
        const uint32_t expected = i == 15 ? 0u : i < 4 ? 0xFFFF0000u : 0xFF0000FFu;
        EXPECT_EQ(texels[i], expected) << "texel " << i;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(ImageTextureTest, MissingImageNamesTheFullPath) {
    EXPECT_EQ(loadImageTexture(folder.c_str(), &texture, D3DFMT_A8R8G8B8, device, 8, 8, L"pool.png"),
              E_FAIL);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].caption, L"Critical Error");
    EXPECT_EQ(recorder.boxes[0].text,
              L"Critical Error: File '" + folder + L"/pool.png' not found.");
    // The test does not settle whether a texture is handed out on failure. It counts one if there
    // is, so that anything else left alive shows up.
    EXPECT_EQ(device->liveObjectCount(), liveAtStart + (texture ? 1 : 0))
        << "staging objects released";
}

TEST_F(ImageTextureTest, TheImageIsFoundInTheMediaFolders) {
    // "textures/pool.png" lies in the scratch folder only, not in the
    // working directory: it is found there, and named as the relative path
    // when no folder holds it.
    writeImage();
    std::filesystem::create_directories(scratch.path() / "elsewhere");
    // Moves away from the folder that holds textures/, so the relative path can be found only
    // through the search list.
    WorkingDirectoryGuard elsewhere(scratch.path() / "elsewhere");
    setMediaSearchFolders({L"", wideFromUtf8(scratch.path().string()) + L"/"});
    EXPECT_EQ(loadImageTexture(L"textures", &texture, D3DFMT_A8R8G8B8, device, 4, 4, L"pool.png"), S_OK);
    EXPECT_TRUE(recorder.boxes.empty());
    if (texture) texture->Release(), texture = nullptr;
    // With the working directory alone in the list the same call has to fail, which shows that the
    // first load used the scratch folder.
    setMediaSearchFolders({L""});
    EXPECT_EQ(loadImageTexture(L"textures", &texture, D3DFMT_A8R8G8B8, device, 4, 4, L"pool.png"), E_FAIL);
    // Takes back the process-wide list before the checks, so a failing assertion after it cannot
    // leave it changed.
    setMediaSearchFolders({});
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, L"Critical Error: File 'textures/pool.png' not found.");
}

TEST_F(ImageTextureTest, FailuresReleaseWhatWasMade) {
    scratch.write("textures/pool.png", "not a picture");
    // The folder part alone is already longer than maxImagePath, whatever the limit is, so the
    // joined path cannot fit.
    const std::wstring longFolder = folder + L"/" + std::wstring(maxImagePath, L'd');
    struct Case {
        const char* what;
        std::wstring folder;
        UINT side;
        HRESULT expected;
        size_t boxes;
    };
    // The size 0 case uses the same damaged file yet expects D3DERR_INVALIDCALL, so the refused
    // texture is reported ahead of the image's content. Only the path that is too long shows a
    // box.
    const Case cases[] = {
        {"damaged image", folder, 8, D3DXERR_INVALIDDATA, 0},
        {"no texture of side 0", folder, 0, D3DERR_INVALIDCALL, 0},
        {"path too long", longFolder, 8, E_FAIL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.boxes.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(
            loadImageTexture(c.folder.c_str(), &texture, D3DFMT_A8R8G8B8, device, c.side, c.side,
                             L"pool.png"),
            c.expected);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(recorder.boxes.size(), c.boxes);
        // Objects made before the failure must be gone again after each case; a texture still
        // handed out is counted and then released for the next one.
        EXPECT_EQ(device->liveObjectCount(), liveAtStart + (texture ? 1 : 0));
        if (texture) texture->Release(), texture = nullptr;
    }
}

TEST_F(ImageTextureTest, ShippedPoolImageFillsTheTextureOpaquely) {
    // The program's own call: textures/pool.png scaled to a floor of 300
    // pixels. The picture has no opaque black, so the colour key must leave
    // every texel opaque.
    const std::wstring textures = wideFromUtf8(std::string(ONDIVEX_SOURCE_DIR) + "/textures");
    ASSERT_EQ(loadImageTexture(textures.c_str(), &texture, D3DFMT_A8R8G8B8, device, 300, 300,
                               L"pool.png"),
              S_OK);
    EXPECT_TRUE(recorder.boxes.empty());
    device->makeCurrent();
    glBindTexture(GL_TEXTURE_2D, texture->glName());
    std::vector<uint8_t> texels(300 * 300 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    size_t transparent = 0;
    // Alpha is the fourth byte of a texel, so the walk starts at 3 and steps by 4, counting the
    // values below 255.
    for (size_t i = 3; i < texels.size(); i += 4) transparent += texels[i] != 255;
    EXPECT_EQ(transparent, 0u);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// ============================================================ vertex buffers

using VertexBufferTest = HeadlessDeviceTest;

TEST_F(VertexBufferTest, HoldsTheSourceBytesAndIsUnlocked) {
    // Each vertex is three position floats and two texture coordinates, as D3DFVF_XYZ |
    // D3DFVF_TEX1 describes: 20 bytes, 80 for the four.
    const float quad[4][5] = {
        {-1, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {-1, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_TEX1;
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(createFilledVertexBuffer(device, quad, sizeof quad, fvf, D3DPOOL_DEFAULT, &buffer),
              S_OK);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->length(), sizeof quad);
    EXPECT_EQ(buffer->fvf(), fvf);
    void* data = nullptr;
    // Offset 0 with size 0 locks the whole buffer. The lock is also how the stored bytes are read
    // back for the comparison.
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK) << "left locked";
    EXPECT_EQ(std::memcmp(data, quad, sizeof quad), 0);
    buffer->Unlock();
    buffer->Release();
}

TEST_F(VertexBufferTest, RefusedCreationLeavesNothing) {
    const float point[3] = {0, 0, 0};
    // Starts from an address that is not null and must never be followed, so the null found
    // afterwards proves that the failing call wrote it.
    IDirect3DVertexBuffer9* buffer = reinterpret_cast<IDirect3DVertexBuffer9*>(0x1);
    EXPECT_EQ(createFilledVertexBuffer(device, point, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT, &buffer),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer, nullptr);
    // 77 names no memory pool, so here the data and its size are valid and the pool alone causes
    // the refusal.
    EXPECT_EQ(
        createFilledVertexBuffer(device, point, sizeof point, D3DFVF_XYZ, (D3DPOOL)77, &buffer),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer, nullptr);
}

}  // namespace
