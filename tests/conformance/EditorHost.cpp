/*
 * Shows a plug-in's editor along one of two paths, chosen by whether the instance is a CLAP. A
 * CLAP's GUI is created, parented to a window of ours and shown through its extension; any other
 * editor comes from the framework and sits in a document window. The open flag records success,
 * and the destructor relies on it to decide whether a CLAP GUI must be taken down. Size changes
 * are followed by pumping messages, so that the size read back has settled.
 */
#include "EditorHost.h"

#include "MessagePump.h"
#include "PluginUnderTest.h"

#include "ClapPluginInstance.h"

#include <cstdlib>

#if JUCE_LINUX
#include "XErrorHandling.h"
#endif

namespace
{
// Null for other formats and for a CLAP without a GUI. Once open is true, the extension is known
// to exist.
const clap_plugin_gui* guiOf (juce::AudioPluginInstance& instance)
{
    auto* clap = PluginUnderTest::asClap (instance);
    return clap != nullptr ? clap->getExtension<clap_plugin_gui> (CLAP_EXT_GUI) : nullptr;
}

#if JUCE_LINUX
const char* const windowApi = CLAP_WINDOW_API_X11;
#elif JUCE_WINDOWS
const char* const windowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const windowApi = CLAP_WINDOW_API_COCOA;
#endif
} // namespace

EditorHost::EditorHost (juce::AudioPluginInstance& instanceToShow)
    : instance (instanceToShow)
{
#if JUCE_LINUX
    // Xlib would end the process at the first error; a bare Xvfb has no window manager's atoms.
    XErrorHandling::ignoreErrors();
#endif

    if (auto* clap = PluginUnderTest::asClap (instance))
    {
        const auto* gui = guiOf (instance);
        const auto& plugin = clap->getPlugin();
        // The false asks for an embedded GUI, not a floating one. Any failure here leaves open
        // false with nothing to destroy.
        if (gui == nullptr || ! gui->is_api_supported (&plugin, windowApi, false) || ! gui->create (&plugin, windowApi, false))
            return;

        // A top-level window of ours, large enough for the largest editor, is the parent.
        clapParent = std::make_unique<juce::Component>();
        clapParent->setBounds (0, 0, 2700, 1400);
        clapParent->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        clapParent->setVisible (true);

        clap_window parent {};
        parent.api = windowApi;
#if JUCE_LINUX
        parent.x11 = (clap_xwnd) (juce::pointer_sized_uint) clapParent->getPeer()->getNativeHandle();
#else
        parent.ptr = clapParent->getPeer()->getNativeHandle();
#endif
        // show() runs only if the parent was taken. On failure the created GUI is destroyed at
        // once, because the destructor skips it when open is false.
        open = gui->set_parent (&plugin, &parent) && gui->show (&plugin);
        if (! open)
            gui->destroy (&plugin);
        pump (50);
        return;
    }

    editor.reset (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return;

    window = std::make_unique<juce::DocumentWindow> ("Qyx Marlune", juce::Colours::darkgrey, 0);
    window->setUsingNativeTitleBar (true);
    // The editor stays owned by its own pointer; true makes the window fit its size.
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (20, 20);
    window->setVisible (true);
    open = true;
    pump (50);
}

EditorHost::~EditorHost()
{
    if (auto* clap = PluginUnderTest::asClap (instance); clap != nullptr && open)
    {
        const auto* gui = guiOf (instance);
        gui->hide (&clap->getPlugin());
        gui->destroy (&clap->getPlugin());
        // Work the plug-in queued while closing runs before its parent window goes.
        clap->runMainThreadWork();
        clapParent.reset();
        return;
    }

    // The framework's embedding answers the plug-in window's last resize asynchronously with a
    // pointer to itself: those messages run before the view goes, as they would in a DAW.
    MessagePump::runFor (200);
    if (window != nullptr)
        window->clearContentComponent();
    // The window goes first, already detached from the editor it was showing.
    window.reset();
    editor.reset();
}

bool EditorHost::canShowWindows()
{
#if JUCE_LINUX
    // An empty DISPLAY counts as none.
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
#else
    return true;
#endif
}

// For a CLAP this needs an open editor, as the extension is used unchecked.
juce::Rectangle<int> EditorHost::requestSize (int width, int height)
{
    if (auto* clap = PluginUnderTest::asClap (instance))
    {
        const auto* gui = guiOf (instance);
        const auto& plugin = clap->getPlugin();
        auto w = (uint32_t) width, h = (uint32_t) height;
        // adjust_size() rewrites w and h to a size the plug-in allows: a request for 1000 x 300 is
        // expected to become 600 x 300 in the editor tests.
        if (gui->can_resize (&plugin) && gui->adjust_size (&plugin, &w, &h))
            gui->set_size (&plugin, w, h);
        pump (20);
        return getSize();
    }

    if (editor != nullptr)
        editor->setSize (width, height);
    pump (20);
    return getSize();
}

// Both paths give a rectangle at the origin, empty when no editor is open, so sizes compare
// directly.
juce::Rectangle<int> EditorHost::getSize() const
{
    if (auto* clap = PluginUnderTest::asClap (instance))
    {
        uint32_t w = 0, h = 0;
        if (! open || ! guiOf (instance)->get_size (&clap->getPlugin(), &w, &h))
            return {};
        return { (int) w, (int) h };
    }
    return editor != nullptr ? editor->getLocalBounds() : juce::Rectangle<int>();
}

// Works in slices of about 5 ms so that messages and the CLAP's main-thread work alternate. At
// least one round runs, even for 0.
void EditorHost::pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    do
    {
        MessagePump::runFor (5);
        if (auto* clap = PluginUnderTest::asClap (instance))
            clap->runMainThreadWork();
    } while (juce::Time::getMillisecondCounter() < end);
}
