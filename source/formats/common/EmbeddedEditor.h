#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>

/** The processor's editor inside a host's window, as our format wrappers embed it. Sizes
    towards the host are in physical pixels: the editor's own size times the scale of the
    display, which the framework takes from the system itself. The host's frame decides the
    size: sizes of the editor's ratio within its limits only, and where the user drags the
    editor's own corner, the host is asked to follow or the editor goes back.
*/
class EmbeddedEditor : private juce::ComponentListener
{
public:
    /** requestResize asks the host to make its frame this size; true when it did. */
    EmbeddedEditor (juce::AudioProcessorEditor* editorToShow, std::function<bool (uint32_t width, uint32_t height)> requestResize);
    ~EmbeddedEditor() override;

    void getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    /** Width over height that every size keeps, or 0 when it is free. */
    double getFixedAspectRatio() const;
    /** Brings the size within the editor's limits: the largest size of its aspect ratio that fits. */
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    /** Takes only a size that adjustSize leaves as it is. */
    bool setSize (uint32_t width, uint32_t height);

    /** Into the host's window (an X11 window id or an HWND). */
    bool attach (void* nativeParent);
    void setVisible (bool);

private:
    double getDisplayScale() const;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::function<bool (uint32_t, uint32_t)> requestResize;
    juce::Rectangle<int> hostSize; // the size of the host's frame, in the editor's units
    bool settingSize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedEditor)
};
