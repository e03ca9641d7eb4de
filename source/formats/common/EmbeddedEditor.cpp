/*
 * Shows a plug-in editor inside a parent window and converts between the host's pixels and the
 * editor's logical units. Sizes from the host come in through adjustSize and setSize, while a
 * resize that starts in the editor goes out through the requestResize callback. Both directions
 * share hostSize, the last agreed logical bounds, and settingSize, which marks changes made here
 * so that they are not reported back.
 */
#include "EmbeddedEditor.h"

#include <cmath>

EmbeddedEditor::EmbeddedEditor (juce::AudioProcessorEditor* editorToShow, std::function<bool (uint32_t, uint32_t)> requestResizeIn)
    : editor (editorToShow)
    , requestResize (std::move (requestResizeIn))
{
    jassert (editor != nullptr);
    editor->setOpaque (true);
    // Recorded before listening starts, so a refused resize has a size to return to even if
    // setSize was never called.
    hostSize = editor->getLocalBounds();
    editor->addComponentListener (this);
}

EmbeddedEditor::~EmbeddedEditor()
{
    editor->removeComponentListener (this);
    editor->removeFromDesktop();
}

double EmbeddedEditor::getDisplayScale() const
{
    const auto& desktop = juce::Desktop::getInstance();
    // Until the editor is on the desktop its display is unknown, so the primary one stands in;
    // sizes in pixels may differ once it is attached to another.
    const auto* display = editor->isOnDesktop() ? desktop.getDisplays().getDisplayForRect (editor->getScreenBounds())
                                                : desktop.getDisplays().getPrimaryDisplay();
    return (display != nullptr ? display->scale : 1.0) * (double) desktop.getGlobalScaleFactor();
}

void EmbeddedEditor::getSize (uint32_t& width, uint32_t& height) const
{
    const auto scale = getDisplayScale();
    // At a scale of 1.5, an editor of 800 by 600 reports 1200 by 900.
    width = (uint32_t) juce::roundToInt (editor->getWidth() * scale);
    height = (uint32_t) juce::roundToInt (editor->getHeight() * scale);
}

bool EmbeddedEditor::canResize() const
{
    return editor->isResizable();
}

double EmbeddedEditor::getFixedAspectRatio() const
{
    const auto* constrainer = editor->getConstrainer();
    return constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
}

bool EmbeddedEditor::adjustSize (uint32_t& width, uint32_t& height) const
{
    // A fixed-size editor answers any request with its present size.
    if (! canResize())
    {
        getSize (width, height);
        return true;
    }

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
        // The small tolerance keeps a floating-point error from costing a whole pixel, as when 600
        // is computed as 599.9999999.
        const auto highest = std::floor (juce::jmin (maxH, maxW / ratio) + 1.0e-6);
        // The tighter side decides: with ratio 1.5 and wide limits, 1000 by 600 gives min(600,
        // 666.7), so 900 by 600. If no whole height lies between the limits, the lowest one wins.
        const auto h = juce::jlimit (lowest, juce::jmax (lowest, highest), std::floor (juce::jmin ((double) height, (double) width / ratio) + 1.0e-6));
        width = (uint32_t) juce::roundToInt (h * ratio);
        height = (uint32_t) h;
        return true;
    }

    width = (uint32_t) juce::roundToInt (juce::jlimit (minW, maxW, (double) width));
    height = (uint32_t) juce::roundToInt (juce::jlimit (minH, maxH, (double) height));
    return true;
}

bool EmbeddedEditor::setSize (uint32_t width, uint32_t height)
{
    uint32_t adjustedWidth = width, adjustedHeight = height;
    // A size that adjustSize would change is refused, not corrected, and the editor stays as it
    // is.
    if (! adjustSize (adjustedWidth, adjustedHeight) || adjustedWidth != width || adjustedHeight != height)
        return false;
    if (! canResize())
        return true;

    const auto scale = getDisplayScale();
    // The resize calls componentMovedOrResized before it returns; without the flag the host's own
    // change could go back to it as a request.
    const juce::ScopedValueSetter<bool> ours (settingSize, true);
    editor->setSize (juce::roundToInt (width / scale), juce::roundToInt (height / scale));
    hostSize = editor->getLocalBounds();
    return true;
}

bool EmbeddedEditor::attach (void* nativeParent)
{
    if (nativeParent == nullptr)
        return false;

    editor->setTopLeftPosition (0, 0);
    // With a native parent the editor becomes a child of that window, so the position set above is
    // relative to its corner.
    editor->addToDesktop (0, nativeParent);
    editor->setVisible (true);
    return true;
}

void EmbeddedEditor::setVisible (bool shouldBeVisible)
{
    editor->setVisible (shouldBeVisible);
}

void EmbeddedEditor::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || settingSize || editor->getLocalBounds() == hostSize)
        return;

    // The editor's own resize corner: the host's frame follows, or, where the host refuses, the
    // editor goes back to the frame's size.
    uint32_t width = 0, height = 0;
    getSize (width, height);
    // A missing callback counts as a refusal.
    if (requestResize != nullptr && requestResize (width, height))
    {
        hostSize = editor->getLocalBounds();
        return;
    }

    // Guards the step back to the old size, which would otherwise re-enter this method.
    const juce::ScopedValueSetter<bool> ours (settingSize, true);
    editor->setSize (hostSize.getWidth(), hostSize.getHeight());
}
