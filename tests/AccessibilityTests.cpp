/*
 * Opens the plug-in's editor in a real desktop window and questions its controls as a screen
 * reader would, through their accessibility handlers. The fixture builds processor, editor and
 * window in that order, and its helpers find a control among the canvas's children by type and
 * fetch its handler. The tests then change parameters or play signals through the processor and
 * compare what the handlers report, or act through a handler and look at the effect. The last test
 * compares rendered pixels and asks which component lies under the logo. The helpers throw when
 * something is absent, which GoogleTest reports as a failure of that test.
 */
#include "EditorFixtures.h"
#include "MessagePump.h"
#include "XErrorHandling.h"
#include "editor/BypassButton.h"
#include "editor/CorrelationLED.h"
#include "editor/LogoButton.h"
#include "editor/MarluneAudioProcessorEditor.h"
#include "editor/QyxCanvas.h"

#include <gtest/gtest.h>

// What a screen reader gets from the window: each control's name and its value
// or state, read through the handlers the framework hands to the platform.
namespace
{
// A loopback address, so a request sent there stays on the machine running the tests.
const juce::String noUpdateService { "http://127.0.0.1:9" };

class Accessibility : public ::testing::Test
{
protected:
    Accessibility()
    {
        // Bypassed, the lamp reads the correlation of the signal played.
        EditorFixtures::prepareBypassed (processor);
        editor = std::make_unique<MarluneAudioProcessorEditor> (processor, noUpdateService);
        canvas = EditorFixtures::findChild<QyxCanvas> (*editor);

        // The framework gives handlers only to components in a window, here one as a host makes.
        XErrorHandling::ignoreErrors();
        window = std::make_unique<juce::DocumentWindow> ("Qyx Marlune", juce::Colours::darkgrey, 0);
        window->setUsingNativeTitleBar (true);
        // Non-owned: the fixture's unique_ptr keeps the editor, and the window must not delete it
        // as well. The true makes the window take the editor's size.
        window->setContentNonOwned (editor.get(), true);
        window->setVisible (true);
    }

    ~Accessibility() override
    {
        // The content is detached before the window goes, and the editor is destroyed before the
        // processor it was built on, which as a member outlives this body.
        window->clearContentComponent();
        window.reset();
        editor.reset();

        // The editor's post-open task runs now and finds no editor (JUCE 7 leaks one never run).
        MessagePump::runFor (250);
    }

    // Only children of the wanted type count towards the index: child<juce::Slider> (1) is the
    // second slider, whatever other components stand between. Just the canvas's direct children
    // are searched.
    template <typename ComponentType>
    ComponentType& child (int index = 0)
    {
        for (auto* c : canvas->getChildren())
            if (auto* found = dynamic_cast<ComponentType*> (c))
                if (index-- == 0)
                    return *found;

        throw std::runtime_error ("no such child");
    }

    static juce::AccessibilityHandler& handlerOf (juce::Component& component)
    {
        auto* handler = component.getAccessibilityHandler();

        if (handler == nullptr)
            throw std::runtime_error ("no accessibility handler");

        return *handler;
    }

    static juce::String valueOf (juce::Component& component)
    {
        auto* value = handlerOf (component).getValueInterface();
        // The marker text turns a missing value interface into a readable mismatch instead of a
        // null dereference.
        return value != nullptr ? value->getCurrentValueAsString() : "<no value>";
    }

    // The first slider stands for the whole front view.
    bool controlsShown() { return child<juce::Slider>().isVisible(); }

    MarluneAudioProcessor processor;
    std::unique_ptr<MarluneAudioProcessorEditor> editor;
    // Not owned: it is found inside the editor, so it must not be used after the editor is reset.
    QyxCanvas* canvas = nullptr;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

TEST_F (Accessibility, KnobsGiveTheirNamesAndValueTexts)
{
    struct Knob
    {
        // Position among the canvas's sliders, so the table depends on the order of its children.
        int index;
        const juce::ParameterID& parameter;
        const char* name;
    };

    for (const auto& knob : { Knob { 0, ParameterIDs::intensity, "Intensidad" }, Knob { 1, ParameterIDs::apertura, "Apertura" } })
    {
        SCOPED_TRACE (knob.name);
        auto& slider = child<juce::Slider> (knob.index);
        auto& handler = handlerOf (slider);
        EXPECT_EQ (handler.getRole(), juce::AccessibilityRole::slider);
        EXPECT_EQ (handler.getTitle(), knob.name);

        for (const auto& [value, text] : { std::pair { 1.0f, "1" }, std::pair { 7.0f, "7" }, std::pair { 10.0f, "10" } })
        {
            EditorFixtures::setParameter (processor, knob.parameter, value);
            EXPECT_EQ (valueOf (slider), text);
        }

        // A screen reader's own setting reaches the parameter.
        auto* value = handler.getValueInterface();
        ASSERT_NE (value, nullptr);
        EXPECT_FALSE (value->isReadOnly());
        value->setValue (4.0);
        // The raw value is in the parameter's own units, not normalised to 0..1, so it compares
        // directly with the 4.0 set above.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (knob.parameter.getParamID())->load(), 4.0f);
    }
}

TEST_F (Accessibility, BypassIsAToggleWithItsState)
{
    auto& button = child<BypassButton>();
    auto& handler = handlerOf (button);
    // A button that can be checked is what platforms announce as a toggle.
    EXPECT_EQ (handler.getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler.getTitle(), "Bypass");

    // Goes on and off again, so a state that sticks once set fails. The handler was fetched before
    // the loop and must report each change.
    for (const auto bypassed : { false, true, false })
    {
        EditorFixtures::setParameter (processor, ParameterIDs::bypass, bypassed ? 1.0f : 0.0f);
        EXPECT_TRUE (handler.getCurrentState().isCheckable());
        EXPECT_EQ (handler.getCurrentState().isChecked(), bypassed);
        EXPECT_EQ (valueOf (button), bypassed ? "On" : "Off");
    }

    EXPECT_TRUE (handler.getActions().contains (juce::AccessibilityActionType::press));
}

TEST_F (Accessibility, LampIsAReadOnlyIndicatorOfWhatItShows)
{
    auto& lamp = child<CorrelationLED>();
    auto& handler = handlerOf (lamp);
    EXPECT_EQ (handler.getTitle(), "Compatibilidad mono");
    EXPECT_TRUE (handler.getDescription().isNotEmpty());
    ASSERT_NE (handler.getValueInterface(), nullptr);
    EXPECT_TRUE (handler.getValueInterface()->isReadOnly());
    EXPECT_EQ (valueOf (lamp), "apagado");

    struct Case
    {
        float correlation;
        const char* shown;
    };

    for (const auto& c : { Case { 1.0f, "verde" }, Case { 0.8f, "verde amarillo" }, Case { 0.65f, "amarillo" }, Case { 0.5f, "naranja" }, Case { -1.0f, "rojo" } })
    {
        EditorFixtures::play (processor, c.correlation, 3.0);

        // The timer callback is called by hand, so the lamp advances 60 steps without waiting for
        // real time. Each case starts from the colour the previous one left.
        for (int tick = 0; tick < 60; ++tick)
            lamp.timerCallback();

        EXPECT_EQ (valueOf (lamp), c.shown) << c.correlation;
    }

    // Without signal the lamp fades out; dark, it says so.
    EditorFixtures::play (processor, 0.0f, 1.0, 0.0f);

    for (int tick = 0; tick < 120; ++tick)
        lamp.timerCallback();

    EXPECT_EQ (valueOf (lamp), "apagado");
}

TEST_F (Accessibility, LogoIsAButtonThatTurnsThePanel)
{
    auto& logo = child<LogoButton>();
    auto& handler = handlerOf (logo);
    EXPECT_EQ (handler.getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (handler.getTitle(), "Calvenro");
    EXPECT_EQ (handler.getHelp(), "");

    // Each press flips the view, so the expectations below hold only when the controls start out
    // shown.
    ASSERT_TRUE (controlsShown());
    ASSERT_TRUE (handler.getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_FALSE (controlsShown()) << "the rear view";
    EXPECT_TRUE (logo.isVisible()) << "the way back";
    ASSERT_TRUE (handler.getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (controlsShown());

    canvas->setUpdateInfo (true, "https://calvenro.com/descargas/qyx-marlune");
    EXPECT_EQ (handler.getHelp(), "Actualizacion disponible");

    // Under the stereo warning there is no logo to press.
    canvas->setShowStereoWarning (true);
    EXPECT_FALSE (logo.isVisible());
    canvas->setShowStereoWarning (false);
    EXPECT_TRUE (logo.isVisible());
}

// The logo's stand-in lies over the panel's picture and draws nothing, and mouse
// presses on the logo still reach the panel.
TEST_F (Accessibility, LogoButtonChangesNoPixelAndTakesNoPress)
{
    auto& logo = child<LogoButton>();
    editor->setSize (1320, 660);
    const auto withButton = EditorFixtures::render (*editor);
    logo.setVisible (false);
    const auto withoutButton = EditorFixtures::render (*editor);
    // Shown again before the hit test below: a hidden component is never hit, so that check would
    // pass without proving anything.
    logo.setVisible (true);

    int differing = 0;

    for (int y = 0; y < withButton.getHeight(); ++y)
        for (int x = 0; x < withButton.getWidth(); ++x)
            differing += withButton.getPixelAt (x, y) != withoutButton.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);
    // The logo is a direct child of the canvas, so its bounds are already in the canvas's
    // coordinates. Getting the canvas itself back means the logo let the point through.
    EXPECT_EQ (canvas->getComponentAt (logo.getBounds().getCentre()), canvas);
}
