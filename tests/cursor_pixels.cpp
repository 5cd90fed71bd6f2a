// How many pixels of the pointer's cursor, where it is now, are not fully
// transparent: 0 when the window under it hides the cursor.
//   cursor_pixels
// prints the count. Exit code 2 without a display or the XFIXES extension.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main(int, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    int eventBase = 0, errorBase = 0;
    if (!display || !XFixesQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "%s: no X display with the XFIXES extension\n", argv[0]);
        return 2;
    }
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (!cursor) {
        std::fprintf(stderr, "%s: the cursor cannot be read\n", argv[0]);
        return 2;
    }
    long visible = 0;
    for (int i = 0; i < cursor->width * cursor->height; ++i) visible += (cursor->pixels[i] >> 24) != 0;
    std::printf("%ld\n", visible);
    XFree(cursor);
    XCloseDisplay(display);
    return 0;
}
