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
    hostSize = editor->getLocalBounds();
    editor->addComponentListener (this);
}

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

    const auto* constrainer = editor->getConstrainer();
    if (constrainer == nullptr)
        return true;

    const auto scale = getDisplayScale();
    const auto minW = constrainer->getMinimumWidth() * scale, maxW = constrainer->getMaximumWidth() * scale;
    const auto minH = constrainer->getMinimumHeight() * scale, maxH = constrainer->getMaximumHeight() * scale;

    if (const auto ratio = constrainer->getFixedAspectRatio(); ratio > 0.0)
    {
        // Whole heights and the width they give: the answer is of the ratio, within the limits,
        // and adjusting it again leaves it as it is.
        const auto lowest = std::ceil (juce::jmax (minH, minW / ratio) - 1.0e-6);
        const auto highest = std::floor (juce::jmin (maxH, maxW / ratio) + 1.0e-6);
        const auto h = juce::jlimit (lowest, juce::jmax (lowest, highest), std::floor (juce::jmin ((double) height, (double) width / ratio) + 1.0e-6));
        width = (uint32_t) juce::roundToInt (h * ratio);
        height = (uint32_t) h;
        return true;
    }

    width = (uint32_t) juce::roundToInt (juce::jlimit (minW, maxW, (double) width));
    height = (uint32_t) juce::roundToInt (juce::jlimit (minH, maxH, (double) height));
    return true;
}

bool ClapEditorHost::setSize (uint32_t width, uint32_t height)
{
    uint32_t adjustedWidth = width, adjustedHeight = height;
    if (! adjustSize (adjustedWidth, adjustedHeight) || adjustedWidth != width || adjustedHeight != height)
        return false;
    if (! canResize())
        return true;

    const auto scale = getDisplayScale();
    const juce::ScopedValueSetter<bool> ours (settingSize, true);
    editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    hostSize = editor->getLocalBounds();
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
    if (! wasResized || settingSize || editor->getLocalBounds() == hostSize)
        return;

    // The editor's own resize corner: the host's frame follows, or, where the host refuses, the
    // editor goes back to the frame's size.
    uint32_t width = 0, height = 0;
    getSize (width, height);
    if (hostGui != nullptr && hostGui->request_resize != nullptr && hostGui->request_resize (&host, width, height))
    {
        hostSize = editor->getLocalBounds();
        return;
    }

    const juce::ScopedValueSetter<bool> ours (settingSize, true);
    editor->setSize (hostSize.getWidth(), hostSize.getHeight());
}
