/*
 * Opens a frame window, lends its handle to a plug-in, then asks the window system what was put
 * inside. _WIN32 picks one of two halves: Win32 calls, or Xlib with the xdotool program for input.
 * The constructor sets opened once the frame exists, so a caller checks isOpen() before using the
 * methods that need the window. getChild() and countColours() look the child up anew at each call,
 * so they follow a plug-in that replaces its window. On X11 the connection kept in display serves
 * the object from constructor to destructor.
 */
#include "HostWindow.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
namespace
{
HWND asHwnd (unsigned long window) { return reinterpret_cast<HWND> ((uintptr_t) window); }

const wchar_t* windowClass()
{
    // The static initialiser registers the class at the first call only; later frames reuse the
    // name.
    static const auto* name = []
    {
        WNDCLASSW type {};
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW (nullptr);
        type.lpszClassName = L"MarluneStrictHostFrame";
        type.hbrBackground = (HBRUSH) GetStockObject (BLACK_BRUSH);
        RegisterClassW (&type);
        return L"MarluneStrictHostFrame";
    }();
    return name;
}
} // namespace

bool HostWindow::canOpen() { return true; }
bool HostWindow::canMakeInput() { return false; }

HostWindow::HostWindow (int width, int height)
{
    // Width and height mean the client area, which the plug-in's window fills, while
    // CreateWindowExW takes the outer size. AdjustWindowRect moves left and top below zero, so the
    // outer width is right minus left, not right alone.
    RECT frame { 0, 0, width, height };
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // WS_CLIPCHILDREN keeps the frame's black background from being painted over the child, which
    // would disturb the colours read back.
    auto* hwnd = CreateWindowExW (0, windowClass(), L"Strict host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    if (hwnd == nullptr)
        return;
    // Shown without activation, so the frame does not take the focus from the window in use.
    ShowWindow (hwnd, SW_SHOWNOACTIVATE);
    window = (unsigned long) (uintptr_t) hwnd;
    opened = true;
    dispatchMessages();
}

HostWindow::~HostWindow()
{
    if (opened)
        DestroyWindow (asHwnd (window));
    dispatchMessages();
}

clap_window HostWindow::getClapWindow() const
{
    clap_window result {};
    result.api = CLAP_WINDOW_API_WIN32;
    result.win32 = asHwnd (window);
    return result;
}

void HostWindow::setSize (int width, int height)
{
    RECT frame { 0, 0, width, height };
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // With SWP_NOMOVE and SWP_NOZORDER the zero position and the null handle are ignored: only the
    // size changes.
    SetWindowPos (asHwnd (window), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<HostWindow::Child> HostWindow::getChild() const
{
    auto* child = GetWindow (asHwnd (window), GW_CHILD);
    if (child == nullptr)
        return std::nullopt;
    RECT area {};
    GetClientRect (child, &area);
    return Child { (int) (area.right - area.left), (int) (area.bottom - area.top), IsWindowVisible (child) != FALSE };
}

// Samples a 16 by 16 grid, so the result is at most 256. Without a child it is 0; points that
// GetPixel cannot read are left out, and if that leaves none the result is -1.
int HostWindow::countColours (int x, int y, int width, int height) const
{
    auto* child = GetWindow (asHwnd (window), GW_CHILD);
    if (child == nullptr)
        return 0;
    auto* dc = GetDC (child);
    if (dc == nullptr)
        return -1;
    std::set<COLORREF> colours;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
        {
            const auto colour = GetPixel (dc, x + i * width / 16, y + j * height / 16);
            if (colour != CLR_INVALID)
                colours.insert (colour);
        }
    ReleaseDC (child, dc);
    return colours.empty() ? -1 : (int) colours.size();
}

void HostWindow::dispatchMessages()
{
    MSG message;
    // The null window handle takes messages for any window of this thread, so the plug-in's child
    // windows created on it are served too.
    while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
}

// Input is not made on Windows, in line with canMakeInput(); between is not called.
bool HostWindow::click (int, int, const std::function<void()>&) { return false; }
bool HostWindow::drag (int, int, int, int, const std::function<void()>&) { return false; }
bool HostWindow::nudge() { return false; }

#else

namespace
{
Display* asDisplay (void* display) { return static_cast<Display*> (display); }

// xdotool with the given arguments, to its end; true when it succeeded.
bool xdotool (const std::vector<std::string>& arguments)
{
    // execvp wants writable, null-terminated strings, hence the copies. The pointers lead into
    // program and copies, so neither may change after this. All of it is built before the fork,
    // leaving the child little to do before it becomes xdotool.
    std::vector<char*> argv;
    std::string program = "xdotool";
    argv.push_back (program.data());
    std::vector<std::string> copies (arguments);
    for (auto& argument : copies)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto child = fork();
    if (child == 0)
    {
        const auto quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        execvp ("xdotool", argv.data());
        // Reached only if execvp failed, as when xdotool is not installed; the parent sees 127 and
        // returns false. _exit skips the exit handlers and stdio buffers inherited from the test
        // process.
        _exit (127);
    }
    int status = 0;
    return child > 0 && waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// Returns 0 when the query fails or there are no children. XQueryTree lists children from the
// bottom of the stack up, so this is the lowest one. The list belongs to the caller and needs
// XFree.
Window firstChild (Display* display, Window parent)
{
    Window root = 0, parentOfChildren = 0, *children = nullptr;
    unsigned int count = 0;
    Window child = 0;
    if (XQueryTree (display, parent, &root, &parentOfChildren, &children, &count) != 0 && count > 0)
        child = children[0];
    if (children != nullptr)
        XFree (children);
    return child;
}
} // namespace

bool HostWindow::canOpen()
{
    const auto* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return false;
    // DISPLAY may name a server that does not answer, so only a real connection counts.
    auto* probe = XOpenDisplay (nullptr);
    if (probe == nullptr)
        return false;
    XCloseDisplay (probe);
    return true;
}

bool HostWindow::canMakeInput()
{
    // Starts xdotool once and keeps the answer for the rest of the process.
    static const auto available = xdotool ({ "version" });
    return available;
}

HostWindow::HostWindow (int width, int height)
{
    // Now and then Xvfb turns a new connection away; the next attempt gets through.
    auto* d = XOpenDisplay (nullptr);
    // Up to 20 further attempts, 100 ms apart, so about two seconds of waiting before giving up.
    // After that display stays null, and the destructor has nothing to release.
    for (int attempt = 0; d == nullptr && attempt < 20; ++attempt)
    {
        usleep (100000);
        d = XOpenDisplay (nullptr);
    }
    if (d == nullptr)
        return;
    display = d;
    window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, (unsigned int) width, (unsigned int) height, 0, 0, 0);
    XMapWindow (d, window);
    // Waits until the server has handled the requests, so that the window exists before its id is
    // used over another connection.
    XSync (d, False);
    opened = true;
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    XDestroyWindow (asDisplay (display), window);
    XCloseDisplay (asDisplay (display));
}

clap_window HostWindow::getClapWindow() const
{
    clap_window result {};
    result.api = CLAP_WINDOW_API_X11;
    result.x11 = window;
    return result;
}

void HostWindow::setSize (int width, int height)
{
    XResizeWindow (asDisplay (display), window, (unsigned int) width, (unsigned int) height);
    XSync (asDisplay (display), False);
}

std::optional<HostWindow::Child> HostWindow::getChild() const
{
    auto* d = asDisplay (display);
    // The round trip sends our pending requests and waits until the server has processed them,
    // before the child is looked up.
    XSync (d, False);
    const auto child = firstChild (d, window);
    XWindowAttributes attributes {};
    if (child == 0 || XGetWindowAttributes (d, child, &attributes) == 0)
        return std::nullopt;
    // IsViewable means that the child and all its ancestors are mapped; a child mapped in an
    // unmapped frame does not count as shown.
    return Child { attributes.width, attributes.height, attributes.map_state == IsViewable };
}

int HostWindow::countColours (int x, int y, int width, int height) const
{
    auto* d = asDisplay (display);
    XSync (d, False);
    const auto child = firstChild (d, window);
    XWindowAttributes attributes {};
    if (child == 0 || XGetWindowAttributes (d, child, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;
    // XGetImage on an area outside the window raises an X error, and Xlib's default handler for
    // that ends the process. So the area is checked against the child's current size first.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > attributes.width || y + height > attributes.height)
        return -1;

    auto* image = XGetImage (d, child, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    std::set<unsigned long> colours;
    // The points are relative to the image, which already starts at x, y. With a width of 160 the
    // columns read are 0, 10, 20 up to 150.
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            colours.insert (XGetPixel (image, i * width / 16, j * height / 16));
    XDestroyImage (image);
    return (int) colours.size();
}

void HostWindow::dispatchMessages()
{
}

// Coordinates are passed to xdotool as screen positions. A click at 100, 30 starts from 40, 70: x
// has room to the left, y does not and starts below. A failed step ends the click at once, without
// a call to between for it.
bool HostWindow::click (int x, int y, const std::function<void()>& between)
{
    // The pointer comes from a little way off, as a hand brings it (xdotool's --sync waits long
    // for a move to where the pointer already is). Each move waits until the pointer is there;
    // the host's loop runs between steps, so that the editor sees it arrive, press and let go.
    const auto fromX = std::to_string (x > 60 ? x - 60 : x + 60), fromY = std::to_string (y > 40 ? y - 40 : y + 40);
    for (const auto& step : std::vector<std::vector<std::string>> { { "mousemove", "--sync", fromX, fromY },
                                                                    { "mousemove", "--sync", std::to_string (x), std::to_string (y) },
                                                                    { "mousedown", "1" },
                                                                    { "mouseup", "1" } })
    {
        if (! xdotool (step))
            return false;
        between();
    }
    return true;
}

bool HostWindow::drag (int fromX, int fromY, int toX, int toY, const std::function<void()>& between)
{
    if (! xdotool ({ "mousemove", "--sync", std::to_string (fromX), std::to_string (fromY) }))
        return false;
    between();
    if (! xdotool ({ "mousedown", "1" }))
        return false;
    between();
    // In steps, as a hand moves: the editor follows each motion.
    for (int step = 1; step <= 8; ++step)
    {
        // Multiplying before dividing makes the eighth step land exactly on the target despite
        // integer division: from 10 to 30 the x positions are 12, 15, 17, 20, 22, 25, 27, 30.
        if (! xdotool ({ "mousemove", "--sync", std::to_string (fromX + (toX - fromX) * step / 8), std::to_string (fromY + (toY - fromY) * step / 8) }))
            return false;
        between();
    }
    // between still runs after a failed release; the result is kept for the return.
    const auto released = xdotool ({ "mouseup", "1" });
    between();
    return released;
}
bool HostWindow::nudge()
{
    // The "--" ends the options, so that -1 is read as a distance. The way back is tried only if
    // the first move succeeded.
    return xdotool ({ "mousemove_relative", "--sync", "1", "0" }) && xdotool ({ "mousemove_relative", "--sync", "--", "-1", "0" });
}
#endif
