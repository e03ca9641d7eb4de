// Writes PNGs of the editor's knob, lamp and bypass button in their main states,
// and of the whole panel in its views, for visual review.
// Usage: marlune-gallery [output folder] [knob picture]
// Without a knob picture the assets' knob_metallic.png is used if present, else a stand-in.

#include "EditorFixtures.h"
#include "editor/BypassButton.h"
#include "editor/ChromeKnobLookAndFeel.h"
#include "editor/CorrelationLED.h"
#include "editor/QyxCanvas.h"

#include <iostream>

namespace
{
const juce::Colour backdrop { 0xff1c1c1e };
// Used where writeSnapshot gets no scale of its own; the panel pictures pass theirs.
constexpr float renderScale = 2.0f;

// Reports a failure and returns false instead of stopping, so one bad file does not keep the rest
// of the gallery from being written.
bool writeSnapshot (juce::Component& component, const juce::File& file, float scale = renderScale)
{
    const auto image = EditorFixtures::render (component, scale, backdrop);
    // The stream would otherwise append to the picture left by an earlier run.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const auto ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << '\n';
    return ok;
}

// Runs twice from main, once with a picture and once with a null image. The null image adds
// "-procedural" to the names, so the second set (knob-procedural-min.png) does not overwrite the
// first (knob-min.png).
bool writeKnobs (const juce::File& folder, const juce::Image& picture)
{
    ChromeKnobLookAndFeel lookAndFeel;
    lookAndFeel.knobFaceImage = picture;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (1.0, 10.0, 0.01);
    slider.setBounds (0, 0, 370, 348);

    auto ok = true;
    const auto suffix = picture.isValid() ? juce::String() : juce::String ("-procedural");

    // The two ends of the slider's range and its midpoint, (1 + 10) / 2 = 5.5.
    for (const auto& [name, value] : { std::pair { "min", 1.0 }, std::pair { "mid", 5.5 }, std::pair { "max", 10.0 } })
    {
        slider.setValue (value, juce::dontSendNotification);
        // The call stands left of && so that it still runs after an earlier failure; with ok
        // first, the remaining pictures would be skipped. The other writers and main keep the same
        // order.
        ok = writeSnapshot (slider, folder.getChildFile ("knob" + suffix + "-" + name + ".png")) && ok;
    }

    // The slider refers to the look-and-feel without owning it, so it lets go before both locals
    // are destroyed.
    slider.setLookAndFeel (nullptr);
    return ok;
}

bool writeLamps (const juce::File& folder)
{
    auto ok = true;

    // Each colour the lamp shows, the blends between them included.
    for (const auto& [name, correlation] : { std::pair { "red", -0.5f }, std::pair { "orange", 0.5f }, std::pair { "yellow", 0.65f }, std::pair { "yellow-green", 0.8f }, std::pair { "green", 1.0f } })
    {
        // A fresh processor for each colour, so that no signal played for the previous one affects
        // this reading.
        MarluneAudioProcessor processor;
        EditorFixtures::prepareBypassed (processor);
        CorrelationLED led (processor);
        led.setBounds (0, 0, 148, 148);
        EditorFixtures::play (processor, correlation, 2.0);

        // No message loop runs here to fire the lamp's timer, so its callback is called by hand,
        // sixty times, to let the colour develop before the snapshot.
        for (int tick = 0; tick < 60; ++tick)
            led.timerCallback();

        ok = writeSnapshot (led, folder.getChildFile (juce::String ("lamp-") + name + ".png")) && ok;
    }

    // This processor is never prepared or played and the lamp gets no ticks, which leaves it in
    // its initial state for the dark picture.
    MarluneAudioProcessor processor;
    CorrelationLED dark (processor);
    dark.setBounds (0, 0, 148, 148);
    return writeSnapshot (dark, folder.getChildFile ("lamp-dark.png")) && ok;
}

bool writeButtons (const juce::File& folder)
{
    BypassButton button;
    button.setBounds (0, 0, 296, 148);
    auto ok = writeSnapshot (button, folder.getChildFile ("bypass-off.png"));
    // Changes the same button's state without telling listeners; only its look matters here.
    button.setToggleState (true, juce::dontSendNotification);
    return writeSnapshot (button, folder.getChildFile ("bypass-on.png")) && ok;
}
// The panel at its design size, as the editor shows it at a width of 1320.
bool writePanelView (QyxCanvas& panel, const juce::File& folder, const juce::String& name)
{
    return writeSnapshot (panel, folder.getChildFile ("panel-" + name + ".png"), 1.0f);
}

// Calls the mouse handler directly, at the middle of the 1320-wide panel and 100 above the bottom
// of its 660 height. The same press turns the panel to the rear and back again, so what it does
// depends on the side showing.
void pressLogo (QyxCanvas& panel)
{
    panel.mouseDown (EditorFixtures::mouseEventAt (panel, { 660.0f, 560.0f }));
}

// The first block walks one panel through a chain of states, so the order of its steps matters:
// each picture inherits what the earlier calls set. The second part uses a new processor and
// panel, free of the update notice and the warning.
bool writePanels (const juce::File& folder)
{
    auto ok = true;

    {
        MarluneAudioProcessor processor;
        QyxCanvas panel (processor);
        ok = writePanelView (panel, folder, "front-default") && ok;
        // The editor's opening size, 500 x 250.
        ok = writeSnapshot (panel, folder.getChildFile ("panel-front-default-500.png"), 500.0f / 1320.0f) && ok;

        pressLogo (panel);
        ok = writePanelView (panel, folder, "rear") && ok;

        // Stays set when the panel is turned round again, which is what the front-update picture
        // shows.
        panel.setUpdateInfo (true, "https://calvenro.com/descargas/qyx-marlune");
        ok = writePanelView (panel, folder, "rear-update") && ok;

        pressLogo (panel); // above the notice strip: back to the front
        ok = writePanelView (panel, folder, "front-update") && ok;

        panel.setShowStereoWarning (true);
        ok = writePanelView (panel, folder, "warning") && ok;
    }

    MarluneAudioProcessor processor;
    EditorFixtures::setParameter (processor, ParameterIDs::intensity, 7.5f);
    EditorFixtures::setParameter (processor, ParameterIDs::apertura, 3.2f);
    // The processor is prepared before the signal is played through it.
    processor.prepareToPlay (EditorFixtures::sampleRate, EditorFixtures::blockSize);
    EditorFixtures::play (processor, 0.95f, 2.0);

    QyxCanvas panel (processor);

    // The lamp is found by type among the panel's direct children; for others the cast gives null
    // and they are passed over.
    for (auto* child : panel.getChildren())
        if (auto* lamp = dynamic_cast<CorrelationLED*> (child))
            for (int tick = 0; tick < 60; ++tick)
                lamp->timerCallback();

    ok = writePanelView (panel, folder, "front-values") && ok;

    // Only the bypass changes between these two pictures; the knob values and the played signal
    // carry over.
    EditorFixtures::setParameter (processor, ParameterIDs::bypass, 1.0f);
    ok = writePanelView (panel, folder, "front-bypass") && ok;
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File (MARLUNE_GALLERY_DIR);
    auto pictureFile = argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])
                                : juce::File (MARLUNE_ASSETS_DIR).getChildFile ("knob_metallic.png");

    auto picture = juce::ImageFileFormat::loadFrom (pictureFile);

    if (! picture.isValid())
    {
        std::cout << "no knob picture at " << pictureFile.getFullPathName() << ", using a stand-in\n";
        picture = EditorFixtures::makeKnobPicture();
    }

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << '\n';
        return 1;
    }

    auto ok = writeKnobs (folder, picture);
    // The empty braces make a null image, which selects the look without a picture.
    ok = writeKnobs (folder, {}) && ok;
    ok = writeLamps (folder) && ok;
    ok = writeButtons (folder) && ok;
    ok = writePanels (folder) && ok;
    return ok ? 0 : 1;
}
