#pragma once

#include "EditorEventQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The processor's parameters as a format wrapper of ours shows them to a host, both ways.

    Host values are set on the audio thread without the listeners' calls, which lock: the
    processor reads the parameters' own values. The listeners (the editor, the value tree) hear
    of them later on the main thread. What the editor does reaches the host in order, through
    the queue; values the wrapper itself tells the listeners of (the host's, a loaded state's)
    are not edits and stay out of it.
*/
class ParameterBridge : private juce::AudioProcessorListener
{
public:
    struct Parameter
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        /** The id the framework's VST3 wrapper gives it, which every format of ours uses. */
        juce::uint32 id = 0;
        std::atomic<bool> setByHost { false }; // listeners not yet told
    };

    /** onHostValue: from the audio thread, after a host value that the listeners have yet to
        hear of. onEditorEvent: after the editor queued something for the host. */
    ParameterBridge (juce::AudioProcessor&, std::function<void()> onHostValue, std::function<void()> onEditorEvent);
    ~ParameterBridge() override;

    int size() const noexcept { return (int) parameters.size(); }
    Parameter& operator[] (int index) noexcept { return *parameters[(size_t) index]; }
    const Parameter& operator[] (int index) const noexcept { return *parameters[(size_t) index]; }
    Parameter* find (juce::uint32 id) noexcept;
    const Parameter* find (juce::uint32 id) const noexcept;

    /** A host value, limited to 0..1. Audio thread; allocates nothing. */
    void setFromHost (Parameter&, double value) noexcept;

    /** Tells the listeners of host values they have not heard of. Main thread. */
    void tellListenersOfHostValues();

    /** While alive, values told to the listeners on this thread are not the editor's edits. */
    class ScopedNotification
    {
    public:
        explicit ScopedNotification (ParameterBridge&);
        ~ScopedNotification();

    private:
        ParameterBridge& owner;
        JUCE_DECLARE_NON_COPYABLE (ScopedNotification)
    };

    /** The editor's events for the host, oldest first (see EditorEventQueue::takeAll). */
    template <typename Callback>
    bool takeEditorEvents (Callback&& callback) noexcept
    {
        return editorEvents.takeAll (callback, [this] (int index) noexcept
                                     { return parameters[(size_t) index]->parameter->getValue(); });
    }

    /** The id the framework's VST3 wrapper gives a parameter: the hash of its JUCE id. */
    static juce::uint32 idOf (const juce::AudioProcessorParameter&, int index);

private:
    bool isNotifying() const noexcept;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::vector<std::unique_ptr<Parameter>> parameters;
    EditorEventQueue editorEvents;
    std::function<void()> onHostValue, onEditorEvent;
    std::atomic<juce::Thread::ThreadID> notifyingThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterBridge)
};
