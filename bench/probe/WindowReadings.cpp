/*
 * Answers single questions about a window through synchronous Xlib requests, each function
 * releasing the image or property data it was given. A request that fails reads as "no picture",
 * "no pid" or "no property".
 */
#include "WindowReadings.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace probe {

bool showsPicture(Display* display, Window window, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return false;
    // Each pixel is compared with the top left one, and the search stops at the first difference.
    unsigned long first = XGetPixel(image, 0, 0);
    bool varied = false;
    for (int y = 0; y < height && !varied; ++y)
        for (int x = 0; x < width && !varied; ++x)
            varied = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return varied;
}

std::optional<long> windowPid(Display* display, Window window)
{
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<long> result;
    // Xlib hands over format 32 items as an array of long, even where long has 64 bits, hence the
    // cast below.
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
        result = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return result;
}

bool hasProperty(Display* display, Window window, const char* name)
{
    // True means the atom is not created: a name the server has never seen cannot be a property of
    // the window.
    Atom atom = XInternAtom(display, name, True);
    if (atom == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A length of 0 fetches no data; a type other than None is enough to show that the property
    // exists.
    bool found = XGetWindowProperty(display, window, atom, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                    &after, &data) == Success &&
                 type != None;
    if (data)
        XFree(data);
    return found;
}

} // namespace probe
