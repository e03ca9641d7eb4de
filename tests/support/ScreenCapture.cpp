#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>

namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

int ignoreError (Display*, XErrorEvent*) { return 0; }

/** What a GUI host does before it opens any window, and what JUCE does only inside
    a JUCEApplication: thread-safe Xlib, and X errors ignored rather than fatal.
    Without a window manager JUCE sets window-manager properties whose atoms do not
    exist, which Xlib's default handler would answer by ending the process.
*/
void prepareXlibAsAHostDoes()
{
    static std::once_flag once;
    std::call_once (once, []
                    {
                            XInitThreads();
                            XSetErrorHandler (ignoreError); });
}
} // namespace

ScreenCapture::ScreenCapture()
{
    prepareXlibAsAHostDoes();
    display = XOpenDisplay (nullptr);
}

ScreenCapture::~ScreenCapture()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

juce::Image ScreenCapture::grab (juce::Rectangle<int> area) const
{
    if (display == nullptr || area.isEmpty())
        return {};

    auto* d = asDisplay (display);
    const auto screen = DefaultScreen (d);

    // Reading outside the root window is an X protocol error, which ends the process.
    if (! juce::Rectangle<int> (DisplayWidth (d, screen), DisplayHeight (d, screen)).contains (area))
        return {};

    XSync (d, False);
    auto* xImage = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    const auto channel = [] (unsigned long pixel, unsigned long mask)
    {
        if (mask == 0)
            return (juce::uint8) 0;

        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;

        const auto maximum = mask >> shift;
        return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
    };

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = XGetPixel (xImage, x, y);
            pixels.setPixelColour (x, y, juce::Colour (channel (p, xImage->red_mask), channel (p, xImage->green_mask), channel (p, xImage->blue_mask)));
        }
    }

    XDestroyImage (xImage);
    return image;
}
