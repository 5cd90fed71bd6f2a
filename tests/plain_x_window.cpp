// A plain X window for the screensaver tests, as a screensaver daemon would
// hand one to the program: black, and drawn by nobody else.
//   plain_x_window WIDTH HEIGHT [argb]
// maps a WIDTH x HEIGHT window at (40, 40), prints its id ("0x...") on a
// line of its own and then serves the X connection until it is killed.
// With "argb" the window has the screen's 32-bit TrueColor visual, as a
// daemon without its GL helper hands over.
// Exit code 2 for bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool argb = argc == 4 && std::strcmp(argv[3], "argb") == 0;
    const int width = argc == 3 || argb ? std::atoi(argv[1]) : 0;
    const int height = argc == 3 || argb ? std::atoi(argv[2]) : 0;
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT [argb]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: no X display\n", argv[0]);
        return 2;
    }
    const int screen = DefaultScreen(display);
    Window window = 0;
    if (argb) {
        XVisualInfo visual;
        if (!XMatchVisualInfo(display, screen, 32, TrueColor, &visual)) {
            std::fprintf(stderr, "%s: the screen has no 32-bit TrueColor visual\n", argv[0]);
            return 2;
        }
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone);
        attributes.background_pixel = 0xff000000;  // opaque black
        attributes.border_pixel = 0;
        window = XCreateWindow(display, RootWindow(display, screen), 40, 40, width, height, 0, 32,
                               InputOutput, visual.visual, CWColormap | CWBackPixel | CWBorderPixel,
                               &attributes);
    } else {
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, width, height, 0,
                                     0, BlackPixel(display, screen));
    }
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
