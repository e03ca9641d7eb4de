// marlune-editor-timing: how long the plug-in's window takes to open and to paint,
// with the framework's software renderer (the one JUCE uses on Linux and, by
// default, on Windows), with the panel's paint cache on and off.
//
// Usage: marlune-editor-timing [repeats]
//        marlune-editor-timing --count full|knob|lamp <width> cached|uncached [repeats]
//
// Each figure is given as wall-clock time and as the CPU time the process spent,
// which a busy machine inflates far less. Repaints are painted as a window does:
// the editor's whole tree, into an opaque image the size of the area to update. The
// --count form makes only those paints, inside countedPaints(), for callgrind
// (scripts/measure/editor-instructions.sh): instruction counts do not depend on the load.

#include "EditorFixtures.h"
#include "MessagePump.h"
#include "editor/CorrelationLED.h"
#include "editor/MarluneAudioProcessorEditor.h"
#include "editor/QyxCanvas.h"
#include "processor/MarluneAudioProcessor.h"

#include <algorithm>
#include <ctime>
#include <iostream>
#include <optional>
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
    std::cout << what.paddedRight (' ', 50)
              << juce::String (t.wallMs, 2).paddedLeft (' ', 9) << " ms wall"
              << juce::String (t.cpuMs, 2).paddedLeft (' ', 9) << " ms CPU" << std::endl;
}

Timing openOnce (MarluneAudioProcessor& processor)
{
    const auto start = now();
    MarluneAudioProcessorEditor editor (processor, noUpdateService);
    return since (start);
}

enum class Paint
{
    full,
    knob,
    lamp
};

/** An open window at one size, the lamp lit, with what a repaint of each kind covers. */
class Window
{
public:
    Window (MarluneAudioProcessor& processor, int width, bool cached)
        : editor (processor, noUpdateService)
    {
        editor.setSize (width, width / 2);
        canvas = EditorFixtures::findChild<QyxCanvas> (editor);
        canvas->setPaintCacheEnabled (cached);
        knob = EditorFixtures::findChild<juce::Slider> (*canvas);
        lamp = EditorFixtures::findChild<CorrelationLED> (*canvas);
    }

    juce::Rectangle<int> areaOf (Paint what) const
    {
        // The area the framework repaints: the component's bounds under the panel's scale.
        const auto inDevice = [this] (const juce::Component& c)
        { return c.getBounds().toFloat().transformedBy (canvas->getTransform()).getSmallestIntegerContainer(); };

        switch (what)
        {
            case Paint::knob:
                return inDevice (*knob);
            case Paint::lamp:
                return inDevice (*lamp);
            case Paint::full:
                break;
        }

        return editor.getLocalBounds();
    }

    /** What leads to the repaint (a turn of the knob, a tick of the lamp), then the repaint. */
    void change (Paint what)
    {
        if (what == Paint::knob)
            knob->setValue (knob->getValue() < 5.0 ? 7.3 : 2.6, juce::sendNotificationSync);
        else if (what == Paint::lamp)
            lamp->timerCallback();
    }

    void paint (Paint what)
    {
        const auto area = areaOf (what);

        if (image.getBounds() != area.withZeroOrigin())
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());

        juce::Graphics g (image);
        g.setOrigin (-area.getPosition());
        editor.paintEntireComponent (g, false);
    }

    size_t cacheBytes() const { return canvas->getPaintCacheBytes(); }

private:
    MarluneAudioProcessorEditor editor;
    QyxCanvas* canvas = nullptr;
    juce::Slider* knob = nullptr;
    CorrelationLED* lamp = nullptr;
    juce::Image image;
};

/** A lit lamp: signal playing, so every tick changes its colours. */
void playSignal (MarluneAudioProcessor& processor)
{
    processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
    EditorFixtures::play (processor, 0.5f, 1.0);
}

const char* nameOf (Paint what)
{
    switch (what)
    {
        case Paint::full:
            return "full paint";
        case Paint::knob:
            return "knob turned, its area";
        case Paint::lamp:
            return "lamp tick, its area";
    }

    return "?";
}

void measureWindow (MarluneAudioProcessor& processor, int width, int repeats)
{
    const auto size = juce::String (width) + " x " + juce::String (width / 2);

    for (const auto cached : { false, true })
    {
        Window window (processor, width, cached);
        const auto mode = juce::String (cached ? "cached" : "uncached");

        const auto start = now();
        window.paint (Paint::full);
        report (size + " " + mode + ", first full paint", since (start));

        for (const auto what : { Paint::full, Paint::knob, Paint::lamp })
        {
            std::vector<Timing> timings;

            for (int i = 0; i < repeats; ++i)
            {
                window.change (what);
                const auto paintStart = now();
                window.paint (what);
                timings.push_back (since (paintStart));
            }

            report (size + " " + mode + ", " + nameOf (what), median (timings));
        }

        if (cached)
            std::cout << size << " cache held: " << juce::String ((double) window.cacheBytes() / (1024.0 * 1024.0), 1) << " MB" << std::endl;
    }
}

// Kept out of line so that callgrind can count exactly what it runs.
[[gnu::noinline]] void countedPaints (Window& window, Paint what, int repeats)
{
    for (int i = 0; i < repeats; ++i)
        window.paint (what);
}

int count (const juce::StringArray& args)
{
    if (args.size() < 3)
    {
        std::cerr << "usage: marlune-editor-timing --count full|knob|lamp <width 264..2640> cached|uncached [repeats]" << std::endl;
        return 2;
    }

    const auto what = args[0] == "full" ? Paint::full : args[0] == "knob" ? Paint::knob
                                                    : args[0] == "lamp"   ? Paint::lamp
                                                                          : std::optional<Paint>();
    const auto width = args[1].getIntValue();
    const auto repeats = args.size() > 3 ? juce::jmax (1, args[3].getIntValue()) : 10;

    if (! what.has_value() || width < 264 || width > 2640 || (args[2] != "cached" && args[2] != "uncached"))
    {
        std::cerr << "usage: marlune-editor-timing --count full|knob|lamp <width 264..2640> cached|uncached [repeats]" << std::endl;
        return 2;
    }

    MarluneAudioProcessor processor;
    playSignal (processor);
    Window window (processor, width, args[2] == "cached");
    window.paint (Paint::full); // fills the cache

    // The same state each time: what is counted is the paint alone.
    window.change (*what);
    countedPaints (window, *what, repeats);
    std::cout << "paints " << repeats << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args[0] == "--count")
    {
        args.remove (0);
        const auto result = count (args);
        MessagePump::runFor (250);
        return result;
    }

    const auto repeats = args.isEmpty() ? 30 : juce::jmax (1, args[0].getIntValue());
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

    playSignal (processor);
    std::cout << "Medians of " << repeats << " paints each:" << std::endl;

    for (const auto width : { 500, 1320, 2640 })
        measureWindow (processor, width, repeats);

    // The closed editors' post-open tasks run now and find no editor.
    MessagePump::runFor (250);
    return 0;
}
