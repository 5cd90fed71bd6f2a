/*
 * Resolves media names to files on disk by trying them against an ordered list of folders.
 * mediaSearchFolders builds that list anew on each call: the replacement list if one is set, else
 * folders taken from the environment, from where the executable or library lies, and from paths
 * fixed at build time. The searches join folder and name as plain strings, so the standard folders
 * get their trailing slash from withSlash, while replacement folders are used exactly as given.
 * The replacement list is one object for the whole process.
 */
#include "media/media_files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

#include "platform/win32/text_encoding.h"

namespace ondivex {

bool fileOpensForReading(const wchar_t* path) {
    if (!path || !*path) return false;
    // Without waiting: a FIFO would block the search until someone wrote to it.
    const int fd = open(utf8FromWide(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    // Opening read-only also succeeds on a folder, so the type is checked, and on the descriptor,
    // so that the answer is about the very file that was opened.
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    close(fd);
    return regular;
}

namespace {

// The folder of the running executable, absolute, without a trailing "/";
// empty when the system does not say.
std::wstring executableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return L"";
    return wideFromUtf8(exe.parent_path().string());
}

// An empty folder stays empty because it stands for the working directory; a slash would turn it
// into the root.
std::wstring withSlash(const std::wstring& folder) {
    return folder.empty() || folder.back() == L'/' ? folder : folder + L"/";
}

// A static inside a function is built on first use, so a search made during static initialisation
// finds it ready.
std::vector<std::wstring>& replacedFolders() {
    static std::vector<std::wstring> folders;
    return folders;
}

}  // namespace

void setMediaSearchFolders(const std::vector<std::wstring>& folders) {
    replacedFolders() = folders;
}

std::wstring libraryDataFolder() {
    Dl_info info{};
    // Looks up which loaded file contains this function's own address: the shared library, or the
    // executable when linked statically.
    if (!dladdr(reinterpret_cast<void*>(&libraryDataFolder), &info) || !info.dli_fname)
        return L"";
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
    if (error) return L"";
    // Folds ".." by text alone, so the folder need not exist: "/opt/x/lib/../share" becomes
    // "/opt/x/share".
    const std::filesystem::path folder =
        (file.parent_path() / ONDIVEX_LIBRARY_DATA_FROM_LIBRARY).lexically_normal();
    return withSlash(wideFromUtf8(folder.string()));
}

namespace {

std::wstring dataDirectoryVariable() {
    const char* named = std::getenv("ONDIVEX_DATA_DIR");
    return named && *named ? withSlash(wideFromUtf8(named)) : L"";
}

std::vector<std::wstring> librarySearchFolders() {
    std::vector<std::wstring> folders;
    // Empty entries and repeats are dropped, the first place being kept. In an installation that
    // was not moved, the last two can be the same folder.
    for (const std::wstring& folder :
         {dataDirectoryVariable(), libraryDataFolder(),
          withSlash(wideFromUtf8(ONDIVEX_INSTALLED_LIBRARY_DATA_DIR))})
        if (!folder.empty() &&
            std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    return folders;
}

}  // namespace

std::vector<std::wstring> mediaSearchFolders(MediaOwner owner) {
    if (!replacedFolders().empty()) return replacedFolders();
    if (owner == MediaOwner::library) return librarySearchFolders();
    // The places the user or the installation chose come before the working
    // directory, so that a folder the program is run from cannot replace
    // its shaders. A program built on the library, or an installation moved
    // elsewhere, names its data folder in the environment.
    std::vector<std::wstring> folders;
    if (!dataDirectoryVariable().empty()) folders.push_back(dataDirectoryVariable());
    const std::wstring exe = executableFolder();
    if (!exe.empty()) {
        // An executable in /opt/app/bin yields "/opt/app/bin/", "/opt/app/" and
        // "/opt/app/share/ondivex/".
        const std::wstring parent =
            wideFromUtf8(std::filesystem::path(utf8FromWide(exe)).parent_path().string());
        folders.push_back(withSlash(exe));
        folders.push_back(withSlash(parent));
        folders.push_back(withSlash(parent) + L"share/ondivex/");
    }
    folders.push_back(withSlash(wideFromUtf8(ONDIVEX_INSTALLED_DATA_DIR)));
    // The empty prefix leaves the joined path relative.
    folders.push_back(L"");
    return folders;
}

wchar_t* findMediaFile(const wchar_t* name, const wchar_t* folder, MediaOwner owner) {
    const std::wstring bare = name ? name : L"";
    const std::wstring candidates[] = {std::wstring(folder ? folder : L"") + bare, L"./" + bare,
                                       L"../" + bare};
    std::wstring found;
    if (!bare.empty())
        for (const std::wstring& base : mediaSearchFolders(owner)) {
            // All three forms are tried in one folder before the next, so an earlier folder wins
            // even by its "../" form.
            for (const std::wstring& candidate : candidates)
                if (fileOpensForReading((base + candidate).c_str())) {
                    found = base + candidate;
                    break;
                }
            if (!found.empty()) break;
        }
    // The extra element holds the terminating zero; a miss gives an array of just that zero.
    auto* result = new wchar_t[found.size() + 1];
    std::wcscpy(result, found.c_str());
    return result;
}

std::wstring findMediaPath(const std::wstring& relativePath) {
    if (relativePath.empty()) return L"";
    for (const std::wstring& base : mediaSearchFolders())
        if (fileOpensForReading((base + relativePath).c_str())) return base + relativePath;
    return L"";
}

std::wstring programMediaFolder() {
    for (const std::wstring& folder : mediaSearchFolders()) {
        if (folder.empty() || !fileOpensForReading((folder + L"shader/main.fx").c_str())) continue;
        std::error_code error;
        const std::filesystem::path canonical =
            std::filesystem::weakly_canonical(utf8FromWide(folder), error);
        // The folder is used as listed when it cannot be made canonical. The loop keeps one
        // character, so the root stays "/".
        std::wstring chosen = error ? folder : wideFromUtf8(canonical.string());
        while (chosen.size() > 1 && chosen.back() == L'/') chosen.pop_back();
        return chosen;
    }
    // This too is empty when the system does not say where the executable is.
    return executableFolder();
}

}  // namespace ondivex
