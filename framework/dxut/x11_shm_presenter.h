// Shows pictures in an X11 window through shared memory (MIT-SHM): the device
// reads its back buffer straight into an image that the X server reads from
// the same memory. Copying the back buffer into the GL window's framebuffer
// instead costs the software rasteriser a pass over the whole window, and its
// swap sends every pixel through the X connection's socket.
//
// Only for an X server on this machine (shared memory) and a window of 24 or
// 32 bits a pixel with 8-bit red, green and blue in the byte order of this
// processor; create() returns null otherwise and the window is shown through
// GL as before. Internal to platform/dxut.
#pragma once

#include <memory>

class X11ShmPresenter {
public:
    // On the X connection `display` (a Display*) for `window`.
    static std::unique_ptr<X11ShmPresenter> create(void* display, unsigned long window);
    ~X11ShmPresenter();
    X11ShmPresenter(const X11ShmPresenter&) = delete;
    X11ShmPresenter& operator=(const X11ShmPresenter&) = delete;

    // The image's memory at this size, made anew when the size changes: rows
    // from the top, *rowBytes each, pixels as blue, green, red, unused. Null
    // when no image of this size can be made.
    void* pixels(int width, int height, int* rowBytes);
    // Puts the image into the window and waits until the server has read it,
    // so the next picture may be written. A window that has gone is no error:
    // the framework notices and ends.
    void show();

private:
    X11ShmPresenter() = default;
    bool makeImage(int width, int height);
    void releaseImage();

    void* display_ = nullptr;    // Display*
    unsigned long window_ = 0;
    void* visual_ = nullptr;     // Visual*
    int depth_ = 0;
    void* gc_ = nullptr;         // GC
    void* image_ = nullptr;      // XImage*, with its segment in segment_
    struct Segment;
    std::unique_ptr<Segment> segment_;
};
