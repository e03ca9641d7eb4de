/*
 * Answers CLAP's gui calls by forwarding them to an EmbeddedEditor and hands that editor's own
 * size requests back to the host.
 */
#include "ClapEditorHost.h"

#include <cmath>
#include <cstring>

// The host is captured by reference and must outlive this object. Without a usable request_resize
// the callback returns false, so the request counts as refused.
ClapEditorHost::ClapEditorHost (juce::AudioProcessorEditor* editorToShow, const clap_host& host)
    : editor (editorToShow, [&host, gui = static_cast<const clap_host_gui*> (host.get_extension (&host, CLAP_EXT_GUI))] (uint32_t width, uint32_t height)
              { return gui != nullptr && gui->request_resize != nullptr && gui->request_resize (&host, width, height); })
{
}

const char* ClapEditorHost::getPlatformApi() noexcept
{
#if JUCE_WINDOWS
    return CLAP_WINDOW_API_WIN32;
#else
    return CLAP_WINDOW_API_X11;
#endif
}

bool ClapEditorHost::isApiSupported (const char* api, bool isFloating) noexcept
{
    return api != nullptr && ! isFloating && std::strcmp (api, getPlatformApi()) == 0;
}

bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height) const
{
    editor.getSize (width, height);
    return true;
}

bool ClapEditorHost::getResizeHints (clap_gui_resize_hints& hints) const
{
    if (! canResize())
        return false;

    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    const auto ratio = editor.getFixedAspectRatio();
    hints.preserve_aspect_ratio = ratio > 0.0;
    // The ratio as whole numbers: 2:1 for ours, to a thousandth for others.
    hints.aspect_ratio_width = ratio > 0.0 ? (uint32_t) juce::roundToInt (ratio * 1000.0) : 0;
    hints.aspect_ratio_height = ratio > 0.0 ? 1000 : 0;
    // A ratio within 1e-9 of a whole number replaces the thousandths: 2.0 goes from 2000:1000 to
    // 2:1, while 1.5 stays 1500:1000. A ratio of zero or less leaves 0:0 with nothing to preserve.
    if (ratio > 0.0 && std::abs (ratio - std::round (ratio)) < 1.0e-9)
    {
        hints.aspect_ratio_width = (uint32_t) std::round (ratio);
        hints.aspect_ratio_height = 1;
    }
    return true;
}

bool ClapEditorHost::setParent (const clap_window& window)
{
    // The window handles share a union, so the api name must match before one of them is read.
    if (! isApiSupported (window.api, false))
        return false;

#if JUCE_WINDOWS
    return editor.attach (window.win32);
#else
    return editor.attach (reinterpret_cast<void*> (window.x11));
#endif
}

bool ClapEditorHost::setVisible (bool shouldBeVisible)
{
    editor.setVisible (shouldBeVisible);
    return true;
}
