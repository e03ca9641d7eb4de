#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The plug-in's editor in a window of ours, as a host shows it: the framework's editor for
    VST3 and LV2, the CLAP's own GUI extension parented to our window for the CLAP.
    Message thread only.
*/
class EditorHost
{
public:
    explicit EditorHost (juce::AudioPluginInstance&);
    ~EditorHost();

    /** Whether tests can show windows here (Linux needs an X display). */
    static bool canShowWindows();

    bool isOpen() const noexcept { return open; }

    /** Asks for a size as a host's frame does; the size the editor then has. */
    juce::Rectangle<int> requestSize (int width, int height);
    juce::Rectangle<int> getSize() const;

    /** Lets the window system and the plug-in's main-thread work run for a while. */
    void pump (int milliseconds);

private:
    juce::AudioPluginInstance& instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    std::unique_ptr<juce::Component> clapParent;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorHost)
};
