#pragma once

#include "ClapApi.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The processor's editor inside the host's window: an X11 child on Linux, a child window on
    Windows. Sizes towards the host are in physical pixels: the editor's own size times the scale
    of the display, which the framework takes from the system itself.
*/
class ClapEditorHost : private juce::ComponentListener
{
public:
    ClapEditorHost (juce::AudioProcessorEditor* editorToShow, const clap_host&);
    ~ClapEditorHost() override;

    /** The one window system of this platform, embedded (never floating). */
    static bool isApiSupported (const char* api, bool isFloating) noexcept;
    static const char* getPlatformApi() noexcept;

    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints&) const;
    /** Brings the size within the editor's limits: the largest size of its aspect ratio that fits. */
    bool adjustSize (uint32_t& width, uint32_t& height) const;
    /** Takes only a size that adjustSize leaves as it is. */
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window&);
    bool setVisible (bool);

private:
    double getDisplayScale() const;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    const clap_host& host;
    const clap_host_gui* hostGui = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> hostSize; // the size of the host's frame, in the editor's units
    bool settingSize = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorHost)
};
