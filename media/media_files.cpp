/*
 * Finds media files by trying to open candidate paths, with findMediaFile and checkFileExists
 * sharing one test, so that the empty path of a failed search also fails the check.
 */
#include "media/media_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/win32/messagebox.h"
#include "platform/win32/text_encoding.h"

bool fileOpensForReading(const wchar_t* path) {
    if (!path || !*path) return false;
    FILE* file = std::fopen(utf8FromWide(path).c_str(), "r");
    if (!file) return false;
    struct stat status;
    // fopen in read mode can succeed on a directory, so the open file's type is checked too,
    // before fclose ends the descriptor.
    const bool regular = fstat(fileno(file), &status) == 0 && !S_ISDIR(status.st_mode);
    std::fclose(file);
    return regular;
}

HRESULT checkFileExists(const wchar_t* path, const wchar_t* nameToShow) {
    if (fileOpensForReading(path)) return S_OK;
    const std::wstring text =
        L"Critical Error: File '" + std::wstring(nameToShow ? nameToShow : L"") + L"' not found.";
    MessageBoxW(nullptr, text.c_str(), L"Critical Error", MB_ICONERROR);
    return E_FAIL;
}

wchar_t* findMediaFile(const wchar_t* name, const wchar_t* folder) {
    const std::wstring bare = name ? name : L"";
    const std::wstring candidates[] = {std::wstring(folder ? folder : L"") + bare, L"./" + bare,
                                       L"../" + bare};
    // Sized for the longest candidate before one is tried: "a.fx" with "shader/" gives 11
    // characters, so 12 elements.
    size_t longest = 0;
    for (const std::wstring& candidate : candidates) longest = std::max(longest, candidate.size());

    auto* result = new wchar_t[longest + 1];
    result[0] = L'\0';
    if (!bare.empty())
        for (const std::wstring& candidate : candidates)
            if (fileOpensForReading(candidate.c_str())) {
                std::wcscpy(result, candidate.c_str());
                break;
            }
    return result;
}
