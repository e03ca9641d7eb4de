// marlune-snapshot: writes PNG pictures of the plug-in's window in its main views,
// drawn by the framework's software renderer exactly as the editor paints itself
// in a host, and prints their paths. Usage: marlune-snapshot <output folder>
// With --vst3 it writes only the two pictures that hosts show in their plug-in
// browsers, named as a VST3 bundle's Contents/Resources/Snapshots folder needs them.
// Besides the views it writes the front with its parts named, for the user manual.

#include "EditorFixtures.h"
#include "MessagePump.h"
#include "editor/BypassButton.h"
#include "editor/CorrelationLED.h"
#include "editor/LogoButton.h"
#include "editor/MarluneAudioProcessorEditor.h"
#include "editor/QyxCanvas.h"

#include <BinaryData.h>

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
        writeImage (EditorFixtures::render (editor), fileName);
    }

    void writeImage (const juce::Image& image, const juce::String& fileName)
    {
        const auto file = folder.getChildFile (fileName);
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

/** The front at its design size on a white page, each part named in the margin with a line
    to it. The parts are found by their components, so the lines follow the layout.
*/
juce::Image labelFront (MarluneAudioProcessorEditor& editor, QyxCanvas& canvas)
{
    constexpr int side = 360, band = 110;
    editor.setSize (MarluneAudioProcessorEditor::designWidth, MarluneAudioProcessorEditor::designHeight);
    const auto front = EditorFixtures::render (editor);

    juce::Image page (juce::Image::RGB, front.getWidth() + 2 * side, front.getHeight() + 2 * band, true);
    juce::Graphics g (page);
    g.fillAll (juce::Colours::white);
    g.drawImageAt (front, side, band);

    const auto onPage = [] (juce::Point<float> p)
    { return p.translated ((float) side, (float) band); };
    const auto centreOf = [&] (juce::Component* c)
    { return onPage (c != nullptr ? c->getBounds().toFloat().getCentre() : juce::Point<float>()); };

    juce::Slider* knobs[2] {};
    for (auto* child : canvas.getChildren())
        if (auto* knob = dynamic_cast<juce::Slider*> (child))
            knobs[knob->getTitle() == "Intensidad" ? 0 : 1] = knob;

    // A point between two numbers of a knob's scale, at an angle from twelve o'clock.
    const auto onScale = [&] (juce::Slider* knob, float angle)
    { return centreOf (knob) + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 150.0f; };
    // The dots go beside what they point at, not over it.
    const auto bypass = EditorFixtures::findChild<BypassButton> (canvas);
    const auto plate = bypass != nullptr ? bypass->getBounds().toFloat().reduced (37.0f) : juce::Rectangle<float>();
    const auto logo = EditorFixtures::findChild<LogoButton> (canvas);
    const auto logoBounds = logo != nullptr ? logo->getBounds().toFloat() : juce::Rectangle<float>();

    // Each name stands over a short shelf at the page's edge; a line runs from the shelf's
    // inner end to the part.
    struct Callout
    {
        juce::String text;
        juce::Point<float> part;
        float shelfY, shelfFrom, shelfTo;
    };
    const auto right = (float) page.getWidth() - 20.0f, bottom = (float) page.getHeight() - 40.0f;
    const auto panelLeft = (float) side - 20.0f, panelRight = (float) (side + front.getWidth()) + 20.0f;
    const auto middle = (float) page.getWidth() / 2.0f;
    const Callout callouts[] = {
        { "Intensidad knob", centreOf (knobs[0]), centreOf (knobs[0]).y + 20.0f, 20.0f, panelLeft },
        { "Scale 1 to 10", onScale (knobs[0], -1.12f), (float) band + 150.0f, 20.0f, panelLeft },
        { "Apertura knob", centreOf (knobs[1]), centreOf (knobs[1]).y + 20.0f, right, panelRight },
        { "Scale 1 to 10", onScale (knobs[1], 1.12f), (float) band + 150.0f, right, panelRight },
        { "Mono-compatibility lamp", centreOf (EditorFixtures::findChild<CorrelationLED> (canvas)).translated (0.0f, -38.0f), 60.0f, middle - 200.0f, middle + 200.0f },
        { "Bypass switch", onPage ({ plate.getX() + 22.0f, plate.getCentreY() }), bottom, 20.0f, 520.0f },
        { "Calvenro logo (turns the panel round)", onPage ({ logoBounds.getRight() - 44.0f, logoBounds.getCentreY() }), bottom, right, middle + 280.0f },
    };

    const auto font = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SourceSans3SemiBold_ttf, (size_t) BinaryData::SourceSans3SemiBold_ttfSize)).withHeight (44.0f);
    const juce::Colour ink { 0xff1f3f8f };
    g.setFont (font);

    for (const auto& callout : callouts)
    {
        const auto centred = std::abs ((callout.shelfFrom + callout.shelfTo) / 2.0f - middle) < 1.0f;
        const juce::Line<float> shelf (callout.shelfFrom, callout.shelfY, callout.shelfTo, callout.shelfY);
        const juce::Line<float> pointer (centred ? juce::Point<float> (middle, callout.shelfY) : shelf.getEnd(), callout.part);

        g.setColour (juce::Colours::white);
        g.drawLine (pointer, 8.0f);
        g.fillEllipse (juce::Rectangle<float> (22.0f, 22.0f).withCentre (callout.part));
        g.setColour (ink);
        g.drawLine (shelf, 3.0f);
        g.drawLine (pointer, 3.0f);
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (callout.part));

        const auto leftEnd = juce::jmin (callout.shelfFrom, callout.shelfTo);
        const juce::Rectangle<float> box (leftEnd, callout.shelfY - 46.0f, std::abs (callout.shelfTo - callout.shelfFrom), 42.0f);
        const auto alignment = centred                               ? juce::Justification::centredBottom
                               : callout.shelfFrom < callout.shelfTo ? juce::Justification::bottomLeft
                                                                     : juce::Justification::bottomRight;
        g.drawText (callout.text, box, alignment);
    }
    return page;
}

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
    snapshots.writeImage (labelFront (editor, *canvas), "editor-front-labelled.png");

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
