#pragma once

#include "ClapApi.h"

#include <functional>
#include <optional>

/** The host's own frame for an embedded editor: a top-level X11 window on Linux, a top-level
    window on Windows, at the top left of the screen. It reads back what the plug-in put into it
    (its child window's size, whether it is shown, whether it is painted) and does to the editor
    what a user does (clicks and drags with xdotool on Linux).
*/
class HostWindow
{
public:
    /** Whether this run can open windows (Linux needs an X display). */
    static bool canOpen();
    /** Whether user input can be made (xdotool on Linux). */
    static bool canMakeInput();

    HostWindow (int width, int height);
    ~HostWindow();

    bool isOpen() const noexcept { return opened; }
    clap_window getClapWindow() const;

    /** The host's frame takes a new size, as after an accepted resize request. */
    void setSize (int width, int height);

    /** The plug-in's window inside ours. */
    struct Child
    {
        int width = 0, height = 0;
        bool shown = false;
    };
    std::optional<Child> getChild() const;

    /** How many different colours a grid of points in an area of the plug-in's window shows,
        or -1 where it cannot be read: a window that was never painted shows one. */
    int countColours (int x, int y, int width, int height) const;

    /** Delivers the window messages waiting for this thread (Windows; nothing to do on Linux,
        where the plug-in's descriptors bring it the X events). */
    static void dispatchMessages();

    /** A user's pointer, at the top left of the screen where our window is; between() runs
        after each step (the host's main loop, so that the editor sees each one). */
    bool click (int x, int y, const std::function<void()>& between);
    bool drag (int fromX, int fromY, int toX, int toY, const std::function<void()>& between);
    /** The pointer one pixel over and back, as a resting hand moves it. */
    bool nudge();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

private:
    bool opened = false;
    void* display = nullptr; // X11
    unsigned long window = 0; // an X11 Window, or a HWND
};
