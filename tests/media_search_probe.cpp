// Prints where the media search finds an effect and an image, for a test
// that copies this program into folders of its own: the search starts from
// the running executable. Built from the library's own search with the
// installed data folder in the build tree.
//   media_search_probe NAME FOLDER RELATIVE_PATH
// prints findMediaFile(NAME, FOLDER) and findMediaPath(RELATIVE_PATH), one a line.
#include <cstdio>

#include "media/media_files.h"
#include "platform/win32/text_encoding.h"

using namespace ondivex;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: media_search_probe NAME FOLDER RELATIVE_PATH\n");
        return 2;
    }
    wchar_t* found = findMediaFile(wideFromUtf8(argv[1]).c_str(), wideFromUtf8(argv[2]).c_str());
    std::printf("%s\n%s\n", utf8FromWide(found).c_str(),
                utf8FromWide(findMediaPath(wideFromUtf8(argv[3]))).c_str());
    delete[] found;
    return 0;
}
