// What the probe reads of a window on the X server: whether it shows a painted picture, its process,
// a property, and how often it is repainted.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace probe {

// The first painted frame: a picture that is not one flat colour (a background the server fills
// in at the map is not a frame the program drew).
bool showsPicture(Display* display, Window window, int width, int height);
std::optional<long> windowPid(Display* display, Window window);
// GDK leaves its choice of visuals on the root window (after probing GL for it); a server reset
// removes it, so this tells which kind of start the program gets.
bool hasProperty(Display* display, Window window, const char* name);

// Counts the window's repaints (Damage reports) and, by comparing the repainted area with a copy
// of what was there, the repaints that changed at least one pixel: the frames of motion.
class FrameCounter {
public:
    FrameCounter(Display* display, Window window, int width, int height)
        : display_(display), window_(window), width_(width), height_(height)
    {
        shadow_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        damage_ = XDamageCreate(display_, window_, XDamageReportNonEmpty);
        region_ = XFixesCreateRegion(display_, nullptr, 0);
        capture(0, 0, width_, height_);
    }
    ~FrameCounter()
    {
        XDamageDestroy(display_, damage_);
        XFixesDestroyRegion(display_, region_);
    }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    void onDamage()
    {
        ++repaints_;
        XDamageSubtract(display_, damage_, None, region_);
        XRectangle bounds{};
        int count = 0;
        XRectangle* rects = XFixesFetchRegionAndBounds(display_, region_, &count, &bounds);
        if (rects)
            XFree(rects);
        int x0 = std::max(0, static_cast<int>(bounds.x));
        int y0 = std::max(0, static_cast<int>(bounds.y));
        int x1 = std::min(width_, bounds.x + bounds.width);
        int y1 = std::min(height_, bounds.y + bounds.height);
        if (x1 > x0 && y1 > y0 && capture(x0, y0, x1 - x0, y1 - y0))
            ++changedFrames_;
    }

    long repaints() const { return repaints_; }
    long changedFrames() const { return changedFrames_; }
    bool comparable() const { return comparable_; }

private:
    // Copies the area into the shadow; true when any pixel differed from the copy.
    bool capture(int x, int y, int w, int h)
    {
        XImage* image = XGetImage(display_, window_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                  AllPlanes, ZPixmap);
        if (!image)
            return false;
        bool changed = false;
        if (image->bits_per_pixel != 32) {
            comparable_ = false;
            changed = true;
        } else {
            for (int row = 0; row < h; ++row) {
                const char* source = image->data + static_cast<long>(row) * image->bytes_per_line;
                std::uint32_t* target =
                    shadow_.data() + static_cast<std::size_t>(y + row) * static_cast<std::size_t>(width_) +
                    static_cast<std::size_t>(x);
                std::size_t bytes = static_cast<std::size_t>(w) * 4;
                if (std::memcmp(target, source, bytes) != 0) {
                    changed = true;
                    std::memcpy(target, source, bytes);
                }
            }
        }
        XDestroyImage(image);
        return changed;
    }

    Display* display_;
    Window window_;
    int width_;
    int height_;
    Damage damage_ = 0;
    XserverRegion region_ = 0;
    std::vector<std::uint32_t> shadow_;
    long repaints_ = 0;
    long changedFrames_ = 0;
    bool comparable_ = true;
};

} // namespace probe
