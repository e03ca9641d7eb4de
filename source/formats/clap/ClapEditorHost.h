#pragma once

#include "ClapApi.h"
#include "EmbeddedEditor.h"

/** The processor's editor as CLAP's gui extension shows it: embedded in the host's window (an
    X11 child on Linux, a child window on Windows, never floating), its sizes negotiated with the
    host's frame.
*/
class ClapEditorHost
{
public:
    ClapEditorHost (juce::AudioProcessorEditor* editorToShow, const clap_host&);

    /** The one window system of this platform, embedded (never floating). */
    static bool isApiSupported (const char* api, bool isFloating) noexcept;
    static const char* getPlatformApi() noexcept;

    bool getSize (uint32_t& width, uint32_t& height) const;
    bool canResize() const { return editor.canResize(); }
    bool getResizeHints (clap_gui_resize_hints&) const;
    bool adjustSize (uint32_t& width, uint32_t& height) const { return editor.adjustSize (width, height); }
    bool setSize (uint32_t width, uint32_t height) { return editor.setSize (width, height); }
    bool setParent (const clap_window&);
    bool setVisible (bool);

private:
    EmbeddedEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorHost)
};
