#pragma once

#include "editor/QyxCanvas.h"
#include "update/CalvenroVersionChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MarluneAudioProcessor;

/** The plug-in's window. It shows the main panel, always laid out at its
    1320 x 660 design size, scaled uniformly to whatever 2:1 size between
    264 x 132 and 2640 x 1320 the host or the resize corner gives the window.
    It tells the panel every 100 ms whether the processor runs in stereo, hosts
    the panel's tooltips, and right after opening starts the update check whose
    result it hands to the panel.
*/
class MarluneAudioProcessorEditor : public juce::AudioProcessorEditor
    , private juce::Timer
{
public:
    /** endpoint is the version-check service's base address; the plug-in
        always uses the vendor's, tests point it at a local server.
    */
    explicit MarluneAudioProcessorEditor (MarluneAudioProcessor& processorToEdit,
                                          juce::String endpoint = CalvenroVersionChecker::defaultEndpointBase);

    /** Stops the timer, then drops the update check (cancelling a request in
        flight, for at most 2000 ms) before the panel goes.
    */
    ~MarluneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One poll of the processor's stereo flag, as the timer makes every 100 ms. */
    void timerCallback() override;

    static constexpr int designWidth = 1320;
    static constexpr int designHeight = 660;

private:
    void startUpdateCheck();
    void showUpdateResult();

    MarluneAudioProcessor& processorRef;
    QyxCanvas canvas;
    juce::TooltipWindow tooltipWindow;
    std::unique_ptr<CalvenroVersionChecker> versionChecker;

    const juce::String updateEndpoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarluneAudioProcessorEditor)
};
