/*
 * Holds one XImage whose pixels lie in a System V shared memory segment that both this process and
 * the X server map. create() checks the window and makes a first image as a trial; after that the
 * caller asks pixels() for memory, fills it and calls show(). pixels() rebuilds image and segment
 * when the size differs, so a pointer from it is good only until a call with another size or the
 * destructor.
 */
#include "framework/dxut/x11_shm_presenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>

#include "framework/dxut/x11_requests.h"

// `attached` is set only once the server has accepted the segment. The size stays 0 × 0 until the
// image is complete, and pixels() turns away sizes below 1, so an unfinished image is not reused.
struct X11ShmPresenter::Segment {
    XShmSegmentInfo info{};
    bool attached = false;
    int width = 0, height = 0;
};

namespace {

bool littleEndian() {
    const uint32_t one = 1;
    return *(const unsigned char*)&one == 1;
}

// Pixels of four bytes in the order blue, green, red, unused, as GL reads
// them with GL_BGRA.
bool takesBgrx(const XImage* image) {
    // The masks describe the pixel as a number, the byte order how that number lies in memory:
    // 0x112233 with LSBFirst is stored as 33 22 11 00, blue first.
    return image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
           image->green_mask == 0xff00 && image->blue_mask == 0xff &&
           image->byte_order == (littleEndian() ? LSBFirst : MSBFirst);
}

}  // namespace

std::unique_ptr<X11ShmPresenter> X11ShmPresenter::create(void* x11, unsigned long window) {
    auto* display = (Display*)x11;
    if (!display || !window || !XShmQueryExtension(display)) return nullptr;
    XWindowAttributes attributes;
    // A 32-bit window would take the unused byte as its alpha.
    if (!XGetWindowAttributes(display, (Window)window, &attributes) || attributes.depth != 24)
        return nullptr;
    std::unique_ptr<X11ShmPresenter> created(new X11ShmPresenter());
    created->display_ = display;
    created->window_ = window;
    created->visual_ = attributes.visual;
    created->depth_ = attributes.depth;
    created->gc_ = XCreateGC(display, (Window)window, 0, nullptr);
    // The server's answer to the first image tells whether its memory can be
    // shared at all.
    if (!created->makeImage(attributes.width > 0 ? attributes.width : 1,
                            attributes.height > 0 ? attributes.height : 1))
        return nullptr;
    return created;
}

X11ShmPresenter::~X11ShmPresenter() {
    releaseImage();
    if (gc_) XFreeGC((Display*)display_, (GC)gc_);
}

bool X11ShmPresenter::makeImage(int width, int height) {
    releaseImage();
    auto* display = (Display*)display_;
    segment_.reset(new Segment());
    XShmSegmentInfo& info = segment_->info;
    XImage* image = XShmCreateImage(display, (Visual*)visual_, (unsigned)depth_, ZPixmap, nullptr,
                                    &info, (unsigned)width, (unsigned)height);
    if (!image) return false;
    image_ = image;
    if (!takesBgrx(image)) return releaseImage(), false;
    // bytes_per_line is Xlib's row length, padding included: 640 × 480 at 2560 bytes a row takes
    // 1228800 bytes.
    info.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)height, IPC_CREAT | 0600);
    if (info.shmid < 0) return releaseImage(), false;
    info.shmaddr = image->data = (char*)shmat(info.shmid, nullptr, 0);
    info.readOnly = False;
    const bool mapped = info.shmaddr != (char*)-1;
    // XShmAttach reports a refusal only as a later X error, so the round trip in runTolerantly is
    // what brings the answer. It also makes sure the server has attached before the segment is
    // marked for removal below.
    segment_->attached = mapped && runTolerantly(display, [&] { XShmAttach(display, &info); });
    // Freed once both sides let go of it, even if this process ends abruptly.
    shmctl(info.shmid, IPC_RMID, nullptr);
    // shmat fails with -1, not null; cleared here so that releaseImage does not detach an address
    // that was never mapped.
    if (!mapped) info.shmaddr = image->data = nullptr;
    if (!segment_->attached) return releaseImage(), false;
    segment_->width = width;
    segment_->height = height;
    return true;
}

void X11ShmPresenter::releaseImage() {
    if (!segment_) return;
    auto* display = (Display*)display_;
    XShmSegmentInfo& info = segment_->info;
    if (segment_->attached) runTolerantly(display, [&] { XShmDetach(display, &info); });
    if (info.shmaddr) shmdt(info.shmaddr);
    if (auto* image = (XImage*)image_) {
        image->data = nullptr;  // the segment's memory, not Xlib's to free
        XDestroyImage(image);
    }
    image_ = nullptr;
    segment_.reset();
}

void* X11ShmPresenter::pixels(int width, int height, int* rowBytes) {
    if (width < 1 || height < 1) return nullptr;
    if ((!segment_ || segment_->width != width || segment_->height != height) &&
        !makeImage(width, height))
        return nullptr;
    const auto* image = (const XImage*)image_;
    *rowBytes = image->bytes_per_line;
    return image->data;
}

void X11ShmPresenter::show() {
    if (!segment_) return;
    auto* display = (Display*)display_;
    auto* image = (XImage*)image_;
    // With False as the last argument no completion event is sent; the closing XSync of
    // runTolerantly does the waiting.
    runTolerantly(display, [&] {
        XShmPutImage(display, (Window)window_, (GC)gc_, image, 0, 0, 0, 0,
                     (unsigned)segment_->width, (unsigned)segment_->height, False);
    });
}
