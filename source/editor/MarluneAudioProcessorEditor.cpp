#include "editor/MarluneAudioProcessorEditor.h"

#include "processor/MarluneAudioProcessor.h"

namespace
{
constexpr int initialWidth = 500;
constexpr int initialHeight = 250;
constexpr int minimumWidth = MarluneAudioProcessorEditor::designWidth / 5;
constexpr int minimumHeight = MarluneAudioProcessorEditor::designHeight / 5;
constexpr int maximumWidth = MarluneAudioProcessorEditor::designWidth * 2;
constexpr int maximumHeight = MarluneAudioProcessorEditor::designHeight * 2;
constexpr double aspectRatio = 2.0;

constexpr int stereoPollMs = 100;
constexpr int tooltipDelayMs = 300;

const juce::String productCode { "Qyx" };
// The running version, as the host sees it.
const juce::String productVersion { JucePlugin_VersionString };
} // namespace

MarluneAudioProcessorEditor::MarluneAudioProcessorEditor (MarluneAudioProcessor& processorToEdit, juce::String endpoint)
    : juce::AudioProcessorEditor (processorToEdit), processorRef (processorToEdit), canvas (processorToEdit), tooltipWindow (this, tooltipDelayMs), updateEndpoint (std::move (endpoint))
{
    addAndMakeVisible (canvas);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (initialWidth, initialHeight);

    canvas.setShowStereoWarning (! processorRef.isStereo());
    startTimer (stereoPollMs);

    // The check starts once the host has finished opening the window; if the
    // window closes first, the task finds no editor and nothing is asked.
    auto startCheck = [editor = SafePointer<MarluneAudioProcessorEditor> (this)]
    {
        if (editor != nullptr)
            editor->startUpdateCheck();
    };

    juce::Timer::callAfterDelay (0, std::move (startCheck));
}

MarluneAudioProcessorEditor::~MarluneAudioProcessorEditor()
{
    stopTimer();
}

void MarluneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void MarluneAudioProcessorEditor::resized()
{
    canvas.setBounds (0, 0, designWidth, designHeight);

    // One factor for both axes: the constrainer keeps the window at 2:1.
    canvas.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) designWidth));
}

void MarluneAudioProcessorEditor::timerCallback()
{
    canvas.setShowStereoWarning (! processorRef.isStereo());
}

void MarluneAudioProcessorEditor::startUpdateCheck()
{
    auto onResult = [editor = SafePointer<MarluneAudioProcessorEditor> (this)]
    {
        if (editor != nullptr)
            editor->showUpdateResult();
    };

    // The checker never calls back from inside its constructor, so versionChecker
    // is set whenever showUpdateResult runs.
    versionChecker = std::make_unique<CalvenroVersionChecker> (productCode, productVersion, std::move (onResult), updateEndpoint);
}

void MarluneAudioProcessorEditor::showUpdateResult()
{
    canvas.setUpdateInfo (versionChecker->updateAvailable.load(), versionChecker->getDownloadUrl());
}
