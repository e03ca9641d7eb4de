// marlune-editor-timing: how long the plug-in's window takes to open and to paint,
// with the framework's software renderer (the one JUCE uses on Linux and, by
// default, on Windows). Usage: marlune-editor-timing [repeats]
//
// Each figure is given as wall-clock time and as the CPU time the process spent,
// which a busy machine inflates far less.

#include "MessagePump.h"
#include "editor/MarluneAudioProcessorEditor.h"
#include "processor/MarluneAudioProcessor.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <vector>

namespace
{
// The message loop runs only once the editors are gone, so no update check starts.
const juce::String noUpdateService { "http://127.0.0.1:9" };

struct Timing
{
    double wallMs = 0.0, cpuMs = 0.0;
};

Timing now()
{
    return { juce::Time::getMillisecondCounterHiRes(), 1000.0 * (double) std::clock() / (double) CLOCKS_PER_SEC };
}

Timing since (Timing start)
{
    const auto end = now();
    return { end.wallMs - start.wallMs, end.cpuMs - start.cpuMs };
}

/** The median of each figure on its own. */
Timing median (const std::vector<Timing>& timings)
{
    std::vector<double> wall, cpu;

    for (const auto& t : timings)
    {
        wall.push_back (t.wallMs);
        cpu.push_back (t.cpuMs);
    }

    std::sort (wall.begin(), wall.end());
    std::sort (cpu.begin(), cpu.end());
    return { wall[wall.size() / 2], cpu[cpu.size() / 2] };
}

void report (const juce::String& what, Timing t)
{
    std::cout << what.paddedRight (' ', 46)
              << juce::String (t.wallMs, 1).paddedLeft (' ', 8) << " ms wall"
              << juce::String (t.cpuMs, 1).paddedLeft (' ', 8) << " ms CPU" << std::endl;
}

Timing openOnce (MarluneAudioProcessor& processor)
{
    const auto start = now();
    MarluneAudioProcessorEditor editor (processor, noUpdateService);
    return since (start);
}

/** The first paint and the median of the following ones, into one reused image. */
std::pair<Timing, Timing> paintTimes (MarluneAudioProcessorEditor& editor, int width, int repeats)
{
    editor.setSize (width, width / 2);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    std::vector<Timing> timings;

    for (int i = 0; i <= repeats; ++i)
    {
        juce::Graphics g (image);
        const auto start = now();
        editor.paintEntireComponent (g, false);
        timings.push_back (since (start));
    }

    const auto first = timings.front();
    timings.erase (timings.begin());
    return { first, median (timings) };
}
} // namespace

int main (int argc, char** argv)
{
    const auto repeats = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 30;
    const juce::ScopedJuceInitialiser_GUI framework;
    MarluneAudioProcessor processor;

    // The first opening decodes the pictures and fonts; later ones find the
    // pictures in the framework's image cache, unless it has let them go.
    report ("open, cold (first in the process)", openOnce (processor));

    std::vector<Timing> warm, purged;

    for (int i = 0; i < repeats; ++i)
        warm.push_back (openOnce (processor));

    for (int i = 0; i < repeats; ++i)
    {
        juce::ImageCache::releaseUnusedImages();
        purged.push_back (openOnce (processor));
    }

    report ("open, warm (median of " + juce::String (repeats) + ")", median (warm));
    report ("open, image cache emptied (median of " + juce::String (repeats) + ")", median (purged));

    for (const auto width : { 500, 2640 })
    {
        MarluneAudioProcessorEditor editor (processor, noUpdateService);
        const auto [first, typical] = paintTimes (editor, width, repeats);
        const auto size = juce::String (width) + " x " + juce::String (width / 2);
        report ("paint " + size + ", first", first);
        report ("paint " + size + ", median of " + juce::String (repeats), typical);
    }

    // The closed editors' post-open tasks run now and find no editor.
    MessagePump::runFor (250);
    return 0;
}
