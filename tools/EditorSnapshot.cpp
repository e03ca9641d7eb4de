// marlune-snapshot: writes PNG pictures of the plug-in's window in its main views,
// drawn by the framework's software renderer exactly as the editor paints itself
// in a host, and prints their paths. Usage: marlune-snapshot <output folder>
// With --vst3 it writes only the two pictures that hosts show in their plug-in
// browsers, named as a VST3 bundle's Contents/Resources/Snapshots folder needs them.

#include "EditorFixtures.h"
#include "MessagePump.h"
#include "editor/CorrelationLED.h"
#include "editor/MarluneAudioProcessorEditor.h"
#include "editor/QyxCanvas.h"

#include <iostream>

namespace
{
// The message loop runs only once the editors are gone, so their update check
// never starts; its address is a dead local one all the same.
const juce::String noUpdateService { "http://127.0.0.1:9" };
const juce::String downloadPage { "https://calvenro.com/descargas/qyx-marlune" };

class Snapshots
{
public:
    explicit Snapshots (juce::File folderToUse)
        : folder (std::move (folderToUse)) {}

    void write (MarluneAudioProcessorEditor& editor, int width, const juce::String& view)
    {
        writeAs (editor, width, "editor-" + view + "-" + juce::String (width) + "x" + juce::String (width / 2) + ".png");
    }

    void writeAs (MarluneAudioProcessorEditor& editor, int width, const juce::String& fileName)
    {
        editor.setSize (width, width / 2);
        const auto file = folder.getChildFile (fileName);
        const auto image = EditorFixtures::render (editor);

        file.deleteFile();
        juce::FileOutputStream out (file);

        if (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out))
        {
            std::cout << file.getFullPathName() << std::endl;
            return;
        }

        fail ("cannot write " + file.getFullPathName());
    }

    void fail (const juce::String& why)
    {
        std::cerr << "marlune-snapshot: " << why << std::endl;
        ok = false;
    }

    bool allWritten() const noexcept { return ok; }

private:
    const juce::File folder;
    bool ok = true;
};

void pressOnPanel (QyxCanvas& canvas, juce::Point<float> designPosition)
{
    canvas.mouseDown (EditorFixtures::mouseEventAt (canvas, designPosition));
}

void writeFrontAndRear (Snapshots& snapshots)
{
    // A widened, well correlated stereo signal: knobs off their defaults, lamp lit.
    MarluneAudioProcessor processor;
    EditorFixtures::setParameter (processor, ParameterIDs::intensity, 7.0f);
    EditorFixtures::setParameter (processor, ParameterIDs::apertura, 4.5f);
    processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
    EditorFixtures::play (processor, 0.95f, 2.0);

    MarluneAudioProcessorEditor editor (processor, noUpdateService);
    auto* canvas = EditorFixtures::findChild<QyxCanvas> (editor);
    auto* lamp = canvas != nullptr ? EditorFixtures::findChild<CorrelationLED> (*canvas) : nullptr;

    if (lamp == nullptr)
    {
        snapshots.fail ("the editor shows no panel with a lamp");
        return;
    }

    // The lamp fades in over its own ticks, which the message loop would run.
    for (int tick = 0; tick < 60; ++tick)
        lamp->timerCallback();

    snapshots.write (editor, 500, "front");
    snapshots.write (editor, 2640, "front");
    snapshots.write (editor, 264, "front");

    pressOnPanel (*canvas, { 660.0f, 580.0f }); // the logo
    snapshots.write (editor, 1320, "rear");

    // What an update reported by the vendor's service looks like.
    canvas->setUpdateInfo (true, downloadPage);
    snapshots.write (editor, 1320, "rear-update");
    pressOnPanel (*canvas, { 660.0f, 300.0f }); // above the notice: back to the front
    snapshots.write (editor, 1320, "front-update");
}

void writeStereoWarning (Snapshots& snapshots)
{
    // The plug-in on a mono channel.
    MarluneAudioProcessor processor;
    processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
    juce::AudioBuffer<float> mono (1, EditorFixtures::blockSize);
    mono.clear();
    juce::MidiBuffer midi;
    processor.processBlock (mono, midi);

    MarluneAudioProcessorEditor editor (processor, noUpdateService);
    snapshots.write (editor, 500, "stereo-warning");
    snapshots.write (editor, 1320, "stereo-warning");
}
// The processor's class ID as the framework's VST3 wrapper derives it from the two codes.
juce::String componentClassId()
{
    const auto hex = [] (int code)
    { return juce::String::toHexString (code).paddedLeft ('0', 8).toUpperCase(); };
    return "ABCDEF019182FAEB" + hex (JucePlugin_ManufacturerCode) + hex (JucePlugin_PluginCode);
}

void writeBundleSnapshots (Snapshots& snapshots)
{
    // What a host's browser shows: the front at its design size and at twice that, default values.
    MarluneAudioProcessor processor;
    MarluneAudioProcessorEditor editor (processor, noUpdateService);
    snapshots.writeAs (editor, 1320, componentClassId() + "_snapshot.png");
    snapshots.writeAs (editor, 2640, componentClassId() + "_snapshot_2.0x.png");
}
} // namespace

int main (int argc, char** argv)
{
    const auto forBundle = argc == 3 && juce::String (argv[1]) == "--vst3";

    if (! forBundle && (argc != 2 || juce::String (argv[1]).startsWith ("-")))
    {
        std::cerr << "usage: marlune-snapshot [--vst3] <output folder>" << std::endl;
        return argc == 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h") ? 0 : 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[argc - 1]));

    if (! folder.createDirectory())
    {
        std::cerr << "marlune-snapshot: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    Snapshots snapshots (folder);

    if (forBundle)
    {
        writeBundleSnapshots (snapshots);
    }
    else
    {
        writeFrontAndRear (snapshots);
        writeStereoWarning (snapshots);
    }

    // The closed editors' post-open tasks run now and find no editor, so no check starts.
    MessagePump::runFor (250);
    return snapshots.allWritten() ? 0 : 1;
}
