#pragma once

#include <juce_graphics/juce_graphics.h>

/** Reads back what the X display shows, as a screenshot does. Tests only: the
    test scripts run the window tests under Xvfb.
*/
class ScreenCapture
{
public:
    /** Connects to the display named by DISPLAY. The first one also sets Xlib up for
        the whole process as a GUI host does (thread support, X errors not fatal), so
        make it before any window or plug-in.
    */
    ScreenCapture();
    ~ScreenCapture();

    bool isConnected() const noexcept { return display != nullptr; }

    /** The pixels of the screen area, in screen coordinates; invalid if they cannot be read. */
    juce::Image grab (juce::Rectangle<int> area) const;

private:
    void* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScreenCapture)
};
