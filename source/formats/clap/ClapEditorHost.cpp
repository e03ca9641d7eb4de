/*
 * Shows the processor's editor inside a window the host owns and translates between the editor's
 * logical size and the physical pixels the host counts in. Sizes crossing that border go through
 * getDisplayScale(), multiplied on the way out and divided on the way in. A resize that starts in
 * the editor reaches the host through the component listener, while one the host asked for is
 * marked by settingSize and not sent back.
 */
#include "ClapEditorHost.h"

#include <cmath>
#include <cstring>

ClapEditorHost::ClapEditorHost (juce::AudioProcessorEditor* editorToShow, const clap_host& hostIn)
    : host (hostIn)
    , hostGui (static_cast<const clap_host_gui*> (host.get_extension (&host, CLAP_EXT_GUI)))
    , editor (editorToShow)
{
    jassert (editor != nullptr);
    editor->setOpaque (true);
    editor->addComponentListener (this);
}

// The unique_ptr deletes the editor only after this body, so the listener has to be off by then: a
// late resize would otherwise call into a half-destroyed object.
ClapEditorHost::~ClapEditorHost()
{
    editor->removeComponentListener (this);
    editor->removeFromDesktop();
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

// Until setParent() has run, the editor is on no desktop and the primary display stands in, so the
// scale may change once it is embedded on another display.
double ClapEditorHost::getDisplayScale() const
{
    const auto& desktop = juce::Desktop::getInstance();
    const auto* display = editor->isOnDesktop() ? desktop.getDisplays().getDisplayForRect (editor->getScreenBounds())
                                                : desktop.getDisplays().getPrimaryDisplay();
    return (display != nullptr ? display->scale : 1.0) * (double) desktop.getGlobalScaleFactor();
}

bool ClapEditorHost::getSize (uint32_t& width, uint32_t& height) const
{
    const auto scale = getDisplayScale();
    width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
    height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
    return true;
}

bool ClapEditorHost::canResize() const
{
    return editor->isResizable();
}

bool ClapEditorHost::getResizeHints (clap_gui_resize_hints& hints) const
{
    if (! canResize())
        return false;

    hints.can_resize_horizontally = true;
    hints.can_resize_vertically = true;
    const auto* constrainer = editor->getConstrainer();
    const auto ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
    hints.preserve_aspect_ratio = ratio > 0.0;
    // The ratio as whole numbers: 2:1 for ours, to a thousandth for others.
    hints.aspect_ratio_width = ratio > 0.0 ? (uint32_t) juce::roundToInt (ratio * 1000.0) : 0;
    hints.aspect_ratio_height = ratio > 0.0 ? 1000 : 0;
    // A whole ratio is given exactly: 2.0 becomes 2:1 instead of 2000:1000, while 1.5 stays
    // 1500:1000.
    if (ratio > 0.0 && std::abs (ratio - std::round (ratio)) < 1.0e-9)
    {
        hints.aspect_ratio_width = (uint32_t) std::round (ratio);
        hints.aspect_ratio_height = 1;
    }
    return true;
}

bool ClapEditorHost::adjustSize (uint32_t& width, uint32_t& height) const
{
    if (! canResize())
        return getSize (width, height);

    const auto scale = getDisplayScale();
    // Host pixels to editor units: 1500 pixels at a scale of 1.5 are 1000 units, which the
    // constrainer's limits are counted in.
    auto w = (double) width / scale, h = (double) height / scale;

    if (const auto* constrainer = editor->getConstrainer())
    {
        const auto minW = (double) constrainer->getMinimumWidth(), maxW = (double) constrainer->getMaximumWidth();
        const auto minH = (double) constrainer->getMinimumHeight(), maxH = (double) constrainer->getMaximumHeight();

        if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
        {
            // The width is settled first, within the tighter limits of both axes, and the height
            // follows from it. At ratio 2 a request of 1000 x 300 gives min (1000, 600) = 600, so
            // 600 x 300.
            w = juce::jlimit (juce::jmax (minW, minH * ratio), juce::jmin (maxW, maxH * ratio), juce::jmin (w, h * ratio));
            h = w / ratio;
        }
        else
        {
            w = juce::jlimit (minW, maxW, w);
            h = juce::jlimit (minH, maxH, h);
        }
    }

    width = (uint32_t) juce::roundToInt (w * scale);
    height = (uint32_t) juce::roundToInt (h * scale);
    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    // An editor of fixed size agrees only to the size it already has.
    if (! canResize())
    {
        uint32_t w = 0, h = 0;
        return getSize (w, h) && w == width && h == height;
    }

    const auto scale = getDisplayScale();
    // The editor calls componentMovedOrResized() from within setSize(); the flag keeps that call
    // from asking the host for the resize it is just making.
    const juce::ScopedValueSetter<bool> ours (settingSize, true);
    editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    return true;
}

bool ClapEditorHost::setParent (const clap_window& window)
{
    if (! isApiSupported (window.api, false))
        return false;

#if JUCE_WINDOWS
    void* parent = window.win32;
#else
    void* parent = reinterpret_cast<void*> (window.x11);
#endif
    if (parent == nullptr)
        return false;

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0, parent);
    editor->setVisible (true);
    return true;
}

bool ClapEditorHost::setVisible (bool shouldBeVisible)
{
    editor->setVisible (shouldBeVisible);
    return true;
}

void ClapEditorHost::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // The editor's own resize corner: the host's frame follows.
    if (! wasResized || settingSize || hostGui == nullptr || hostGui->request_resize == nullptr)
        return;

    uint32_t width = 0, height = 0;
    getSize (width, height);
    hostGui->request_resize (&host, width, height);
}
