/*
 * Tests the plug-in's panel by what a user can see and do. The Panel fixture owns a processor and
 * a canvas, calls the canvas's mouse handlers directly, renders it to an image and records the
 * pages it would open in place of starting a browser. The three views (front, rear and stereo
 * warning) are told apart by visible controls and sampled pixels, so the tests do not ask the
 * canvas for its state. Positions are in design units on a 1320 by 660 panel, which a plain render
 * maps to one pixel each. Later tests leave out embedded pictures and fonts and check what is
 * drawn in their place.
 */
#include "EditorFixtures.h"
#include "editor/BypassButton.h"
#include "editor/ChromeKnobLookAndFeel.h"
#include "editor/CorrelationLED.h"
#include "editor/LogoButton.h"
#include "editor/QyxCanvas.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using Assets = QyxCanvas::Assets;

// Control bounds, press positions and pixel samples below are in this space.
// LogoStaysSmoothAtEveryWindowSize alone renders at other scales.
constexpr int designWidth = 1320;
constexpr int designHeight = 660;

const juce::Colour black { 0xff000000 };
const juce::Colour frame { 0xff262628 };
const juce::Colour backdrop { 0xff1c1c1e };

const juce::String downloadPage { "https://calvenro.com/descargas/qyx-marlune-1.1.0" };

// Places that no control covers on the front view.
const juce::Point<float> logoCentre { 660.0f, 579.4f };
// Inside the logo, which starts at y 525.26, but above the notice strip, which starts at 569.6.
// logoCentre, at 579.4, lies in both, so the two points tell which area answers a press on the
// rear.
const juce::Point<float> logoAboveNotice { 660.0f, 540.0f };
const juce::Point<float> noticeLeftOfLogo { 100.0f, 600.0f };
const juce::Point<float> aboveNotice { 100.0f, 560.0f };
// Outside both the logo and the notice strip, and above the knobs, whose tops are at y 142.
const juce::Point<float> headerBand { 200.0f, 100.0f };

// A place on the warning picture's card, inside the front view's left knob area.
const juce::Point<int> onWarningCard { 400, 250 };

// Bytes that no image format recognises.
const char notAPicture[] = "these bytes hold no picture at all, just text";

// The image cache may hand out the same pixels to the canvas, so the tests only read from the
// result.
juce::Image embeddedPicture (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// The largest difference in a single channel, not a sum: a tolerance of 3 lets red, green, blue
// and alpha each be off by up to 3. The channel bytes are widened to int before the subtraction,
// so a negative difference does not wrap.
int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()),
                       std::abs (a.getAlpha() - b.getAlpha()));
}

::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (true);
}

// A screw's light spot: the gradient's centre, 8.12 up and left of the head's
// centre before the head is turned clockwise by its angle.
juce::Point<float> screwLightSpot (juce::Point<float> centre, float angle)
{
    // With the y axis pointing down, a positive angle turns clockwise. For the first screw, at
    // (52.8, 52.8) and turned by 0.4 radians, the offset becomes about (-4.32, -10.64) and the
    // spot (48.48, 42.16).
    return centre + juce::Point<float> (-8.12f, -8.12f).transformedBy (juce::AffineTransform::rotation (angle));
}

struct Screw
{
    juce::Point<float> centre;
    float angle;
};

// The centres lie 52.8 in from both nearest edges: 1320 - 52.8 = 1267.2 and 660 - 52.8 = 607.2.
const Screw screws[] { { { 52.8f, 52.8f }, 0.4f },
                       { { 1267.2f, 52.8f }, -0.7f },
                       { { 52.8f, 607.2f }, 1.2f },
                       { { 1267.2f, 607.2f }, -0.2f } };

// Samples the one pixel under the light spot, the lightest part of the head. The position is
// truncated to a whole pixel, so a small tolerance takes up the gradient's change within it.
bool screwDrawnAt (const juce::Image& image, const Screw& screw)
{
    const auto spot = screwLightSpot (screw.centre, screw.angle).toInt();
    return channelDistance (image.getPixelAt (spot.x, spot.y), juce::Colour (0xff5a5a5d)) <= 6;
}

enum class View
{
    front,
    rear,
    warning
};

const char* nameOf (View view)
{
    switch (view)
    {
        case View::front:
            return "front";
        case View::rear:
            return "rear";
        case View::warning:
            return "warning";
    }

    return "?";
}

// Holds a processor and a canvas with the embedded assets, and the helpers to press, render and
// recognise views. A test that needs other assets, or a canvas back in its first state, calls make
// again; the processor and its parameter values live on through that.
class Panel : public ::testing::Test
{
protected:
    Panel() { make (Assets::embedded()); }

    void make (const Assets& assets)
    {
        // The old canvas must go first. Assigning alone would build the new one while the old was
        // still attached to the same processor.
        panel.reset();
        panel = std::make_unique<QyxCanvas> (processor, assets);
        // A component starts invisible, and getComponentAt, on which press relies, does not find
        // an invisible one.
        panel->setVisible (true);
        // Puts a recorder in place of the browser. toString (true) keeps any query part, so the
        // recorded text can be compared with the full address.
        panel->launchBrowser = [this] (const juce::URL& url)
        { opened.add (url.toString (true)); };
    }

    // The seven controls, in the order they were added.
    juce::Component& control (int index) { return *panel->getChildComponent (index); }
    // The cast to a reference throws if the child at this index has another type, so a changed
    // order of children fails the test at once.
    juce::Slider& slider (int index) { return dynamic_cast<juce::Slider&> (control (index)); }
    juce::Label& label (int index) { return dynamic_cast<juce::Label&> (control (index)); }
    juce::Slider& intensityKnob() { return slider (0); }
    juce::Label& intensityCaption() { return label (1); }
    juce::Slider& aperturaKnob() { return slider (2); }
    juce::Label& aperturaCaption() { return label (3); }
    BypassButton& bypass() { return dynamic_cast<BypassButton&> (control (4)); }
    CorrelationLED& lamp() { return dynamic_cast<CorrelationLED&> (control (5)); }
    juce::Label& monoCaption() { return label (6); }

    ChromeKnobLookAndFeel& knobLookAndFeel()
    {
        return dynamic_cast<ChromeKnobLookAndFeel&> (intensityKnob().getLookAndFeel());
    }

    /** True when all seven controls are shown, false when all are hidden. */
    std::optional<bool> controlsVisible()
    {
        if (panel->getNumChildComponents() != 8)
            return {};

        const auto first = control (0).isVisible();

        for (int i = 1; i < 7; ++i)
            if (control (i).isVisible() != first)
                return {};

        // A mixture has already returned an empty optional, which equals neither true nor false,
        // so a comparison with either one fails on it.
        return first;
    }

    /** A press of the mouse on the panel itself, where no visible control lies. */
    void press (juce::Point<float> position)
    {
        ASSERT_EQ (panel->getComponentAt (position.toInt()), panel.get()) << "a control covers " << position.toString();
        panel->mouseDown (EditorFixtures::mouseEventAt (*panel, position));
    }

    juce::Image render() { return EditorFixtures::render (*panel); }

    /** The view, told apart by what the user sees: the controls on the front,
        no screws on the rear, the warning card with screws on the warning view.
    */
    std::optional<View> viewShown()
    {
        // Combines three independent signs: controls visible, first screw drawn, bright card at
        // one point. Three of the eight combinations are views; any other gives an empty result,
        // so a half-finished change of view is not taken for a real one.
        const auto controls = controlsVisible();

        if (! controls.has_value())
            return {};

        const auto image = render();
        const auto screwsDrawn = screwDrawnAt (image, screws[0]);
        const auto card = image.getPixelAt (onWarningCard.x, onWarningCard.y).getBrightness() > 0.7f;

        if (*controls && screwsDrawn && ! card)
            return View::front;

        if (! *controls && ! screwsDrawn && ! card)
            return View::rear;

        if (! *controls && screwsDrawn && card)
            return View::warning;

        return {};
    }

    // Works from the front view and needs the logo picture, since a press on the logo is the way
    // there. With an update set, the same press on the rear would open the page and stay.
    void turnToRear()
    {
        press (logoCentre);
        ASSERT_EQ (controlsVisible(), false);
    }

    // Declared before the panel so that it is destroyed after it: the canvas is built on this
    // processor and must not outlive it.
    MarluneAudioProcessor processor;
    std::unique_ptr<QyxCanvas> panel;
    juce::StringArray opened;
};

//==============================================================================
// Either a press on the panel or a stereo state pushed by the editor.
struct Action
{
    std::optional<juce::Point<float>> pressAt;
    std::optional<bool> showWarning;
};

Action pressing (juce::Point<float> position) { return { position, {} }; }
Action warningSetTo (bool shouldShow) { return { {}, shouldShow }; }

// One row of the table of views: where the panel starts, whether an update was announced
// beforehand, what happens, and then which view shows and whether the page was opened.
struct ViewCase
{
    const char* name;
    View start;
    bool update;
    Action action;
    View expected;
    bool opensPage;
};

// GoogleTest finds this overload by the argument's namespace. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo (const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class Views : public Panel
    , public ::testing::WithParamInterface<ViewCase>
{
};

// The names become part of the test names, so they must be unique and hold nothing but letters,
// digits and underscores.
std::string caseName (const ::testing::TestParamInfo<ViewCase>& info)
{
    return info.param.name;
}
} // namespace

//==============================================================================
TEST_F (Panel, LayoutMatchesTheDesignTable)
{
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, designWidth, designHeight));

    const juce::Rectangle<int> expected[] { { 47, 142, 370, 348 },
                                            { 47, 458, 370, 74 },
                                            { 903, 142, 370, 348 },
                                            { 903, 458, 370, 74 },
                                            { 512, 370, 296, 148 },
                                            { 586, 137, 148, 148 },
                                            { 417, 269, 486, 106 } };

    // Children in stacking order: each caption lies over its knob, the button over the mono
    // caption; last the logo's stand-in for screen readers, over the logo the panel paints.
    ASSERT_EQ (panel->getNumChildComponents(), 8);
    EXPECT_EQ (&control (0), &intensityKnob());
    EXPECT_EQ (&control (1), &intensityCaption());
    EXPECT_EQ (&control (2), &aperturaKnob());
    EXPECT_EQ (&control (3), &aperturaCaption());
    EXPECT_EQ (&control (4), &bypass());
    EXPECT_EQ (&control (5), &lamp());
    EXPECT_EQ (&control (6), &monoCaption());

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (control (i).getBounds(), expected[i]) << "control " << i;

    EXPECT_NE (dynamic_cast<LogoButton*> (&control (7)), nullptr);
    // The smallest whole-unit rectangle round the logo: x 564.5 to 755.5 widens to 564 to 756, and
    // y 525.26 to 633.6 to 525 to 634.
    EXPECT_EQ (control (7).getBounds(), juce::Rectangle<int> (564, 525, 192, 109));

    // The overlaps follow from the table: the knob ends at 142 + 348 = 490 and its caption starts
    // at 458, which leaves 32 in common.
    EXPECT_EQ (intensityCaption().getBounds().getIntersection (intensityKnob().getBounds()).getHeight(), 32);
    EXPECT_EQ (aperturaCaption().getBounds().getIntersection (aperturaKnob().getBounds()).getHeight(), 32);
    EXPECT_EQ (bypass().getBounds().getIntersection (monoCaption().getBounds()).getHeight(), 5);
    EXPECT_EQ (monoCaption().getBounds().getIntersection (lamp().getBounds()).getHeight(), 16);
}

// The logo is (564.5, 525.2636, 191, 108.33638) with the 1421 x 806 picture; a
// press turns the panel only inside it, right and bottom edges excluded.
TEST_F (Panel, LogoAreaIsExactlyWhereThePressTurnsThePanel)
{
    const auto logo = embeddedPicture (BinaryData::calvenro_logo_png, BinaryData::calvenro_logo_pngSize);
    // The logo's height comes from this shape: 191 * 806 / 1421 = 108.336. With a picture of
    // another shape the probes at the top and bottom edges would be wrong, so the test stops here.
    ASSERT_EQ (logo.getWidth(), 1421);
    ASSERT_EQ (logo.getHeight(), 806);

    const std::pair<juce::Point<float>, bool> probes[] {
        { { 564.5f, 580.0f }, true },
        { { 564.49f, 580.0f }, false },
        { { 755.49f, 580.0f }, true },
        { { 755.5f, 580.0f }, false },
        { { 660.0f, 525.27f }, true },
        { { 660.0f, 525.25f }, false },
        { { 660.0f, 633.59f }, true },
        { { 660.0f, 633.61f }, false },
    };

    for (const auto& [position, inside] : probes)
    {
        SCOPED_TRACE (position.toString());
        press (position);
        // A press inside hides the controls, because the rear view comes up. No update is set, so
        // the next press, away from the logo, turns the panel back for the following probe.
        EXPECT_EQ (controlsVisible(), ! inside);

        if (inside)
            press (headerBand);

        ASSERT_EQ (controlsVisible(), true);
    }
}

// The notice strip is the lowest 64 units of the inner area: (26.4, 569.6, 1267.2, 64).
TEST_F (Panel, NoticeAreaIsExactlyWhereThePressOpensThePage)
{
    // Without an update there is no notice, and a press on the strip would just turn the panel
    // back to the front.
    panel->setUpdateInfo (true, downloadPage);

    const std::pair<juce::Point<float>, bool> probes[] {
        { { 26.41f, 600.0f }, true },
        { { 26.39f, 600.0f }, false },
        { { 1293.59f, 600.0f }, true },
        { { 1293.61f, 600.0f }, false },
        { { 400.0f, 569.61f }, true },
        { { 400.0f, 569.59f }, false },
        { { 400.0f, 633.59f }, true },
        { { 400.0f, 633.61f }, false },
    };

    turnToRear();

    for (const auto& [position, inside] : probes)
    {
        SCOPED_TRACE (position.toString());
        opened.clear();
        press (position);
        EXPECT_EQ (opened, inside ? juce::StringArray (downloadPage) : juce::StringArray());
        // A press on the notice keeps the rear view, while one just outside turns to the front.
        // The rear is therefore restored after an outside probe alone.
        EXPECT_EQ (controlsVisible(), ! inside);

        if (! inside)
            turnToRear();
    }
}

TEST_F (Panel, FreshPanelShowsTheFrontWithoutUpdate)
{
    EXPECT_EQ (viewShown(), View::front);

    const auto image = render();
    // Pure red is the colour the logo takes when an update is announced, so a single such pixel in
    // its area would mean a notice without an update.
    auto redPixels = 0;

    for (int y = 520; y < 634; ++y)
        for (int x = 560; x < 760; ++x)
            if (image.getPixelAt (x, y) == juce::Colour (0xffff0000))
                ++redPixels;

    EXPECT_EQ (redPixels, 0);
}

TEST_P (Views, PressesAndWarningMoveBetweenViewsAsDesigned)
{
    const auto& c = GetParam();

    // The update is announced first, while the panel is still on the front, so a case starting on
    // the rear or the warning gets there with the update already set.
    if (c.update)
        panel->setUpdateInfo (true, downloadPage);

    if (c.start == View::rear)
        turnToRear();
    else if (c.start == View::warning)
        panel->setShowStereoWarning (true);

    // Stops a case whose starting view was not reached; its later checks would say nothing about
    // the action.
    ASSERT_EQ (viewShown(), c.start) << "could not reach the starting view";

    if (c.action.pressAt.has_value())
        press (*c.action.pressAt);
    else
        panel->setShowStereoWarning (*c.action.showWarning);

    const auto shown = viewShown();
    ASSERT_TRUE (shown.has_value()) << "controls, screws and pictures disagree about the view";
    EXPECT_EQ (*shown, c.expected) << "shows " << nameOf (*shown);
    EXPECT_EQ (opened, c.opensPage ? juce::StringArray (downloadPage) : juce::StringArray());
}

// Read the rows in pairs. On the rear a press at logoCentre opens the page when there is an
// update, because the point lies in the notice strip, but turns to the front when there is none.
// In the warning view presses do nothing, with or without an update. Repeating the present stereo
// state keeps the view.
INSTANTIATE_TEST_SUITE_P (
    Panel,
    Views,
    ::testing::Values (
        ViewCase { "FrontLogoPressTurnsToRear", View::front, false, pressing (logoCentre), View::rear, false },
        ViewCase { "FrontLogoPressWithUpdateTurnsToRear", View::front, true, pressing (logoCentre), View::rear, false },
        ViewCase { "FrontPressElsewhereDoesNothing", View::front, false, pressing (headerBand), View::front, false },
        ViewCase { "FrontPressAtNoticePlaceDoesNothing", View::front, true, pressing (noticeLeftOfLogo), View::front, false },
        ViewCase { "RearNoticePressOpensPage", View::rear, true, pressing (noticeLeftOfLogo), View::rear, true },
        ViewCase { "RearNoticePressOverLogoPlaceOpensPage", View::rear, true, pressing (logoCentre), View::rear, true },
        ViewCase { "RearPressAboveNoticeTurnsToFront", View::rear, true, pressing (aboveNotice), View::front, false },
        ViewCase { "RearPressOnLogoPlaceAboveNoticeTurnsToFront", View::rear, true, pressing (logoAboveNotice), View::front, false },
        ViewCase { "RearWithoutUpdateNoticePlaceTurnsToFront", View::rear, false, pressing (noticeLeftOfLogo), View::front, false },
        ViewCase { "RearWithoutUpdateLogoPlaceTurnsToFront", View::rear, false, pressing (logoCentre), View::front, false },
        ViewCase { "FrontWarningOnShowsWarning", View::front, false, warningSetTo (true), View::warning, false },
        ViewCase { "RearWarningOnShowsWarning", View::rear, true, warningSetTo (true), View::warning, false },
        ViewCase { "WarningOffShowsFront", View::warning, false, warningSetTo (false), View::front, false },
        ViewCase { "WarningLogoPressDoesNothing", View::warning, false, pressing (logoCentre), View::warning, false },
        ViewCase { "WarningNoticePressWithUpdateDoesNothing", View::warning, true, pressing (noticeLeftOfLogo), View::warning, false },
        ViewCase { "WarningPressElsewhereDoesNothing", View::warning, false, pressing (headerBand), View::warning, false },
        ViewCase { "FrontWarningOffAgainDoesNothing", View::front, false, warningSetTo (false), View::front, false },
        ViewCase { "RearWarningOffAgainDoesNothing", View::rear, false, warningSetTo (false), View::rear, false },
        ViewCase { "WarningOnAgainDoesNothing", View::warning, false, warningSetTo (true), View::warning, false }),
    caseName);

TEST_F (Panel, WarningEnteredFromRearReturnsToFront)
{
    // The warning does not remember the view it replaced: it was entered from the rear, yet taking
    // it away shows the front.
    turnToRear();
    panel->setShowStereoWarning (true);
    panel->setShowStereoWarning (false);
    EXPECT_EQ (viewShown(), View::front);
}

TEST_F (Panel, UnchangedStereoStateCausesNoRepaint)
{
    auto repaints = 0;
    // The panel takes ownership of the counter, which adds up into the local variable. Setting the
    // variable to zero afterwards drops repaints caused by the installation itself.
    panel->setCachedComponentImage (new EditorFixtures::RepaintCounter (repaints));
    repaints = 0;

    panel->setShowStereoWarning (false);
    EXPECT_EQ (repaints, 0) << "the editor's first push of a stereo state";
    EXPECT_EQ (controlsVisible(), true);

    // A fresh panel shows no warning, so going through true and then false makes both steps real
    // changes. The first call must repaint, some number of times; the two repeats must not repaint
    // at all.
    for (auto shouldShow : { true, false })
    {
        SCOPED_TRACE (shouldShow ? "warning" : "stereo");
        repaints = 0;
        panel->setShowStereoWarning (shouldShow);
        EXPECT_GT (repaints, 0);
        EXPECT_EQ (controlsVisible(), ! shouldShow);

        repaints = 0;
        panel->setShowStereoWarning (shouldShow);
        panel->setShowStereoWarning (shouldShow);
        EXPECT_EQ (repaints, 0);
        EXPECT_EQ (controlsVisible(), ! shouldShow);
    }

    // Removes the counter while the variable it refers to still exists; the panel itself lives
    // longer than this function's locals.
    panel->setCachedComponentImage (nullptr);
}

TEST_F (Panel, UpdateInfoRepaintsAndKeepsTheView)
{
    turnToRear();
    auto repaints = 0;
    panel->setCachedComponentImage (new EditorFixtures::RepaintCounter (repaints));
    repaints = 0;

    panel->setUpdateInfo (true, downloadPage);
    // Exactly one, as nothing but the panel's own painting changes; the controls stay hidden.
    EXPECT_EQ (repaints, 1);
    EXPECT_EQ (controlsVisible(), false);

    panel->setCachedComponentImage (nullptr);
    EXPECT_EQ (viewShown(), View::rear);

    // Withdrawing the update takes the notice away, so the same place is ordinary rear panel again
    // and a press there turns to the front.
    panel->setUpdateInfo (false, {});
    press (noticeLeftOfLogo);
    EXPECT_EQ (viewShown(), View::front);
    EXPECT_TRUE (opened.isEmpty());
}

//==============================================================================
TEST_F (Panel, ControlsAreSetUpAsDesigned)
{
    for (auto* knob : { &intensityKnob(), &aperturaKnob() })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (&knob->getLookAndFeel(), &knobLookAndFeel());
        // The limits are those of the parameters' range, 1 to 10.
        EXPECT_EQ (knob->getMinimum(), 1.0);
        EXPECT_EQ (knob->getMaximum(), 10.0);
    }

    EXPECT_NE (knobLookAndFeel().scaleTypeface, nullptr);
    EXPECT_EQ (knobLookAndFeel().knobFaceImage.getWidth(), 500);

    struct Caption
    {
        juce::Label* label;
        const char* text;
        juce::Colour colour;
        float height;
        const char* style;
    };

    for (const auto& c : { Caption { &intensityCaption(), "Intensidad", juce::Colour (0xffffffff), 52.8f, "Semibold" },
                           Caption { &aperturaCaption(), "Apertura", juce::Colour (0xffffffff), 52.8f, "Semibold" },
                           Caption { &monoCaption(), "Compatibilidad\nmono", juce::Colour (0xd9ffffff), 48.8f, "Regular" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_EQ (c.label->getJustificationType(), juce::Justification::centredTop);
        EXPECT_EQ (c.label->findColour (juce::Label::textColourId), c.colour);
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), c.height);
        EXPECT_EQ (c.label->getFont().getTypefaceName(), "Source Sans 3");
        EXPECT_TRUE (c.label->getFont().getTypefaceStyle().equalsIgnoreCase (c.style)) << c.label->getFont().getTypefaceStyle();
    }

    EXPECT_EQ (bypass().getName(), "Bypass");
    EXPECT_TRUE (bypass().getClickingTogglesState());
    EXPECT_EQ (bypass().buttonFont.getTypefaceName(), "Source Sans 3");
    EXPECT_TRUE (bypass().buttonFont.getTypefaceStyle().equalsIgnoreCase ("Bold"));
    EXPECT_FLOAT_EQ (bypass().buttonFont.getHeight(), 39.6f);
}

TEST_F (Panel, KnobDragsSetTheirParameters)
{
    // A drag of 100 units up, or right, moves a knob 100 / 250 of its range: 3.6.
    const juce::Point<float> start { 185.0f, 174.0f };

    // The start is the centre of the 370 by 348 knob. One knob is dragged up and the other to the
    // right, so both directions of the style are covered, and both end at 1 + 3.6 = 4.6.
    for (auto [knob, id, end] : { std::tuple { &intensityKnob(), ParameterIDs::intensity, start.translated (0.0f, -100.0f) },
                                  std::tuple { &aperturaKnob(), ParameterIDs::apertura, start.translated (100.0f, 0.0f) } })
    {
        SCOPED_TRACE (id.getParamID());
        knob->mouseDown (EditorFixtures::mouseEventAt (*knob, start));
        knob->mouseDrag (EditorFixtures::mouseEventAt (*knob, end, start));
        knob->mouseUp (EditorFixtures::mouseEventAt (*knob, end, start));

        EXPECT_NEAR (processor.parameters.getRawParameterValue (id.getParamID())->load(), 4.6f, 1.0e-4f);
    }
}

TEST_F (Panel, BypassClicksFlipTheParameter)
{
    auto& button = bypass();
    juce::Component& pressed = button; // Button's handlers are protected; the framework calls them as a Component's
    const auto* value = processor.parameters.getRawParameterValue (ParameterIDs::bypass.getParamID());
    // The middle of the 296 by 148 button, in the button's own coordinates.
    const juce::Point<float> onPlate { 148.0f, 74.0f };

    for (auto expected : { 1.0f, 0.0f })
    {
        pressed.mouseDown (EditorFixtures::mouseEventAt (button, onPlate));
        pressed.mouseUp (EditorFixtures::mouseEventAt (button, onPlate));
        EXPECT_EQ (value->load(), expected);
        EXPECT_EQ (button.getToggleState(), expected > 0.5f);
    }
}

TEST_F (Panel, HostParameterChangesMoveTheControls)
{
    EditorFixtures::setParameter (processor, ParameterIDs::intensity, 7.25f);
    EditorFixtures::setParameter (processor, ParameterIDs::apertura, 2.5f);
    EditorFixtures::setParameter (processor, ParameterIDs::bypass, 1.0f);

    EXPECT_NEAR (intensityKnob().getValue(), 7.25, 1.0e-4);
    EXPECT_NEAR (aperturaKnob().getValue(), 2.5, 1.0e-4);
    EXPECT_TRUE (bypass().getToggleState());

    EditorFixtures::setParameter (processor, ParameterIDs::bypass, 0.0f);
    EXPECT_FALSE (bypass().getToggleState());
}

TEST_F (Panel, ControlsStartAtTheSavedParameterValues)
{
    // The values are set while no panel exists, so the new one cannot have followed the changes
    // and must read them when it is built. Apertura is left alone and shows its default.
    panel.reset();
    EditorFixtures::setParameter (processor, ParameterIDs::intensity, 9.0f);
    EditorFixtures::setParameter (processor, ParameterIDs::bypass, 1.0f);
    make (Assets::embedded());

    EXPECT_NEAR (intensityKnob().getValue(), 9.0, 1.0e-4);
    EXPECT_NEAR (aperturaKnob().getValue(), 1.0, 1.0e-4);
    EXPECT_TRUE (bypass().getToggleState());
}

//==============================================================================
// The pointer is real: these tests need a display (the test scripts run under Xvfb).
class Tooltip : public Panel
{
protected:
    // Reads the position back, since setting it reports no failure; without a display the pointer
    // does not arrive.
    bool moveMouseTo (juce::Point<int> position)
    {
        juce::Desktop::setMousePosition (position);
        return juce::Desktop::getMousePosition() == position;
    }
};

TEST_F (Tooltip, ShownOverTheLogoOnlyWithAnUpdateAndNoWarning)
{
    if (! moveMouseTo ({ 660, 580 }))
        GTEST_SKIP() << "the mouse pointer cannot be moved here (no display)";

    const juce::String tip { "Actualizacion disponible" };
    EXPECT_EQ (panel->getTooltip(), "") << "no update yet";

    panel->setUpdateInfo (true, downloadPage);
    EXPECT_EQ (panel->getTooltip(), tip);

    struct Case
    {
        juce::Point<int> mouse;
        bool inside;
    };

    // Whole units: the logo spans x 564.5 to 755.5 and y 525.26 to 633.6.
    for (const auto& c : { Case { { 565, 526 }, true },
                           Case { { 755, 633 }, true },
                           Case { { 564, 580 }, false },
                           Case { { 756, 580 }, false },
                           Case { { 660, 525 }, false },
                           Case { { 660, 634 }, false },
                           Case { { 200, 100 }, false } })
    {
        SCOPED_TRACE (c.mouse.toString());
        // The tip depends on where the pointer really is, so a move that failed would make the
        // next check meaningless.
        ASSERT_TRUE (moveMouseTo (c.mouse));
        EXPECT_EQ (panel->getTooltip(), c.inside ? tip : juce::String());
    }

    ASSERT_TRUE (moveMouseTo ({ 660, 580 }));
    // The press is a direct call of the handler and leaves the pointer where it is, over the logo.
    turnToRear();
    EXPECT_EQ (panel->getTooltip(), tip) << "the rear view keeps the tip over the logo's place";

    panel->setShowStereoWarning (true);
    EXPECT_EQ (panel->getTooltip(), "");
}

//==============================================================================
TEST_F (Panel, DownloadAddressOpensOnlyAsAWebPage)
{
    // The addresses the rule takes are tested with it; here, that a press on the notice asks it.
    struct Case
    {
        const char* address;
        bool opens;
    };

    for (const auto& c : { Case { "https://calvenro.com/descargas/qyx-marlune", true },
                           Case { "https://calvenro.com/a b", false },
                           Case { "", false } })
    {
        const auto address = juce::String (c.address);
        SCOPED_TRACE (address.toStdString());
        // The press below leaves the panel on the rear, so each address starts with a new panel on
        // the front, from where turnToRear works.
        make (Assets::embedded());
        panel->setUpdateInfo (true, address);
        turnToRear();
        press (noticeLeftOfLogo);

        EXPECT_EQ (opened, c.opens ? juce::StringArray (address) : juce::StringArray());
        EXPECT_EQ (controlsVisible(), false) << "a press on the notice keeps the rear view";
        opened.clear();
    }
}

//==============================================================================
TEST_F (Panel, FramePaintedAroundEveryView)
{
    // The expected lines are blended the way they are painted: black at about 55 percent (0x8c of
    // 0xff) and white at about 16 percent (0x29) over the frame's own colour.
    const auto innerEdge = frame.overlaidWith (juce::Colour (0x8c000000));
    const auto bevel = frame.overlaidWith (juce::Colour (0x29ffffff));

    for (auto view : { View::front, View::rear, View::warning })
    {
        SCOPED_TRACE (nameOf (view));
        make (Assets::embedded());

        if (view == View::rear)
            turnToRear();
        else if (view == View::warning)
            panel->setShowStereoWarning (true);

        const auto image = render();
        ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, designWidth, designHeight));

        EXPECT_EQ (image.getPixelAt (0, 0), black) << "outside the rounded corner";
        EXPECT_EQ (image.getPixelAt (1319, 659), black);

        // About halfway across the 26.4 wide frame, clear of the bevel on the outside and the
        // inner edge on the inside, so the plain frame colour is expected exactly.
        for (auto p : { juce::Point<int> { 13, 330 }, { 1306, 330 }, { 660, 13 }, { 660, 646 } })
            EXPECT_EQ (image.getPixelAt (p.x, p.y), frame) << p.toString();

        // The bevel line runs from 0.66 to 3.3 from the edge, the inner edge from 24.8 to 28.
        for (auto p : { juce::Point<int> { 2, 330 }, { 1317, 330 }, { 660, 2 } })
            EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), bevel, 2)) << p.toString();

        for (auto p : { juce::Point<int> { 25, 330 }, { 1294, 330 }, { 660, 25 }, { 660, 634 } })
            EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), innerEdge, 2)) << p.toString();

        for (const auto& screw : screws)
            EXPECT_EQ (screwDrawnAt (image, screw), view != View::rear) << screw.centre.toString();
    }
}

TEST_F (Panel, ScrewHeadsAreLitFromTheirTurnedLightSpot)
{
    const auto image = render();

    for (const auto& screw : screws)
    {
        SCOPED_TRACE (screw.centre.toString());
        const auto spot = screwLightSpot (screw.centre, screw.angle);
        // Looks through the pixels whose centres are within 18 of the screw's centre. The strict
        // comparison keeps the first of several equally bright ones, which is why the found place
        // may lie up to 2 from the computed spot.
        juce::Point<int> brightest;
        auto brightestLevel = -1;

        for (int y = (int) screw.centre.y - 20; y <= (int) screw.centre.y + 20; ++y)
            for (int x = (int) screw.centre.x - 20; x <= (int) screw.centre.x + 20; ++x)
                if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (screw.centre) < 18.0f
                    && image.getPixelAt (x, y).getGreen() > brightestLevel)
                {
                    brightestLevel = image.getPixelAt (x, y).getGreen();
                    brightest = { x, y };
                }

        EXPECT_LT (brightest.toFloat().translated (0.5f, 0.5f).getDistanceFrom (spot), 2.0f);
        EXPECT_TRUE (colourNear (image.getPixelAt (brightest.x, brightest.y), juce::Colour (0xff5a5a5d), 3));

        // The far side of the head, 22.97 from the light spot (0.89 of the gradient's radius).
        const auto farSide = (screw.centre * 2.0f - spot).translated (-0.5f, -0.5f).roundToInt();
        EXPECT_TRUE (colourNear (image.getPixelAt (farSide.x, farSide.y), juce::Colour (0xff181818), 6));

        // The cross slot darkens the head along both turned axes.
        const auto alongSlot = screw.centre + juce::Point<float> (7.0f, 0.0f).transformedBy (juce::AffineTransform::rotation (screw.angle));
        EXPECT_LT (image.getPixelAt ((int) alongSlot.x, (int) alongSlot.y).getGreen(), 40);
    }
}

TEST_F (Panel, FrontShowsTheBackgroundPictureAtItsOwnSize)
{
    // The picture is drawn without scaling or offset, so the same coordinates must give exactly
    // the same pixel in both images.
    const auto background = embeddedPicture (BinaryData::background_texture_jpg, BinaryData::background_texture_jpgSize);
    const auto image = render();

    for (auto p : { juce::Point<int> { 200, 100 }, { 660, 95 }, { 480, 560 }, { 1250, 540 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), background.getPixelAt (p.x, p.y)) << p.toString();
}

TEST_F (Panel, RearPictureCoversTheInnerArea)
{
    // Scaled by 0.96 to the inner area's width, centred: its top and bottom 13.2 are cut off.
    const auto rear = embeddedPicture (BinaryData::panel_trasero_jpg, BinaryData::panel_trasero_jpgSize);
    juce::Image expected (juce::Image::ARGB, designWidth, designHeight, true, juce::SoftwareImageType());
    {
        // The braces end the graphics context before the image is read, so that drawing is
        // complete.
        juce::Graphics g (expected);
        // 660 * 0.96 = 633.6 is 26.4 higher than the inner area's 607.2. Half of that goes over
        // each end, so the picture starts at 26.4 - 13.2 = 13.2.
        g.drawImageTransformed (rear, juce::AffineTransform::scale (0.96f).translated (26.4f, 13.2f));
    }

    turnToRear();
    const auto image = render();

    // A grid of 20 rows by 40 columns, inside the inner area, stands for the whole picture. The
    // check is fatal, so a wrong picture gives one message and not hundreds.
    for (int y = 40; y < 620; y += 29)
        for (int x = 40; x < 1280; x += 31)
            ASSERT_TRUE (colourNear (image.getPixelAt (x, y), expected.getPixelAt (x, y), 3)) << x << ", " << y;
}

TEST_F (Panel, WarningPictureSitsCentredOverThePlainBackdrop)
{
    panel->setShowStereoWarning (true);
    const auto image = render();

    // The picture is drawn at 0.92 at (52.8, 26.4); its clear margins leave the
    // backdrop, its half-white veil covers x 200 to 1119 and y 55.8 to 603.3.
    for (auto p : { juce::Point<int> { 40, 330 }, { 190, 330 }, { 1130, 330 }, { 660, 50 }, { 660, 610 } })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), backdrop) << p.toString();

    // Half white over the backdrop: a channel of 28 becomes about (28 + 255) / 2 = 141.
    const auto veil = backdrop.overlaidWith (juce::Colours::white.withAlpha (0.5f));

    for (auto p : { juce::Point<int> { 205, 330 }, { 1114, 330 }, { 660, 60 }, { 660, 598 } })
        EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), veil, 3)) << p.toString();

    EXPECT_GT (image.getPixelAt (onWarningCard.x, onWarningCard.y).getBrightness(), 0.8f);
}

TEST_F (Panel, UpdateNoticeIsARedStripWithWhiteTextAlongTheRearBottom)
{
    panel->setUpdateInfo (true, downloadPage);
    turnToRear();
    const auto image = render();

    for (auto p : { juce::Point<int> { 60, 575 }, { 60, 625 }, { 1260, 600 }, { 200, 600 } })
    {
        // The limits allow for a strip that is not quite pure red, and the sample points keep
        // clear of the centred text.
        const auto c = image.getPixelAt (p.x, p.y);
        EXPECT_TRUE (c.getRed() >= 224 && c.getGreen() <= 35 && c.getBlue() <= 35) << p.toString() << " " << c.toDisplayString (true);
    }

    EXPECT_LT (image.getPixelAt (60, 566).getRed(), 128) << "above the strip";
    EXPECT_EQ (image.getPixelAt (27, 632), frame) << "the inner area's rounded corner cuts the strip";

    // Counts the text's pixels and grows a rectangle round them. Green tells text from strip: both
    // are strong in red, but the strip's green is 35 at most where it is sampled.
    auto white = 0;
    juce::Rectangle<int> text;

    for (int y = 570; y < 633; ++y)
        for (int x = 27; x < 1293; ++x)
            if (image.getPixelAt (x, y).getGreen() > 235)
            {
                ++white;
                text = text.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : text.getUnion ({ x, y, 1, 1 });
            }

    EXPECT_GT (white, 1500);
    EXPECT_NEAR (text.getCentreX(), 660, 4) << "centred text";
    // The middle of the strip is at 569.6 + 32 = 601.6.
    EXPECT_NEAR (text.getCentreY(), 602, 6);
    EXPECT_GT (text.getWidth(), 500);
}

TEST_F (Panel, UpdateTurnsTheLogoIntoASolidRedSilhouette)
{
    const auto plain = render();
    panel->setUpdateInfo (true, downloadPage);
    const auto red = render();

    auto logoPixels = 0, pureRed = 0;

    for (int y = 526; y < 632; ++y)
        for (int x = 565; x < 755; ++x)
        {
            const auto before = plain.getPixelAt (x, y);
            const auto after = red.getPixelAt (x, y);

            // Picks the pixels the logo covered almost fully in white. Those must be red now;
            // half-covered pixels at its edges are not judged.
            if (before.getGreen() > 240 && before.getBlue() > 240)
            {
                ++logoPixels;
                EXPECT_TRUE (after.getRed() >= 240 && after.getGreen() <= 15 && after.getBlue() <= 15) << x << ", " << y;
            }

            if (after == juce::Colour (0xffff0000))
                ++pureRed;
        }

    // The two counts make sure that the loop really found a logo; without one its checks would
    // pass without testing anything.
    EXPECT_GT (logoPixels, 2000);
    EXPECT_GT (pureRed, 2000);
}

// The logo is a small fraction of its picture's size; drawn straight from the
// picture, its fine lines would break up into aliased steps.
TEST_F (Panel, LogoStaysSmoothAtEveryWindowSize)
{
    Assets assets = Assets::embedded();
    // Without the background picture the logo lies on one flat colour, so a pixel's green level
    // can be turned back into the share the logo covers.
    assets.background = {};
    make (assets);

    const auto logo = embeddedPicture (BinaryData::calvenro_logo_png, BinaryData::calvenro_logo_pngSize);
    const juce::Rectangle<float> logoArea { 564.5f, 525.26362f, 191.0f, 108.33638f };

    // Mean error allowed; drawn straight from the picture the logo is off by about
    // 0.071, 0.045, 0.017 and 0.008 at these sizes.
    for (auto [windowWidth, allowedError] : { std::pair { 264.0f, 0.035 },
                                              std::pair { 500.0f, 0.03 },
                                              std::pair { 1320.0f, 0.01 },
                                              std::pair { 2640.0f, 0.01 } })
    {
        SCOPED_TRACE (windowWidth);
        const auto scale = windowWidth / (float) designWidth;
        const auto image = EditorFixtures::render (*panel, scale);

        // Each on-screen pixel against the share of the logo picture it covers,
        // over the backdrop's green level; the inner edge darkens the lowest rows.
        auto error = 0.0, pixels = 0.0;
        // 4 units are cut from the bottom to leave out the rows that the inner edge darkens.
        const auto area = (logoArea.withTrimmedBottom (4.0f) * scale).getSmallestIntegerContainer();

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Maps a screen pixel back to the picture: divided by the scale it is in design
                // units, then it is clipped to the logo, shifted to the logo's corner and
                // multiplied by 1421 / 191, about 7.44 picture pixels per unit. At a window width
                // of 264 the scale is 0.2, so one screen pixel covers 5 units, or about 37 picture
                // pixels, each way.
                const auto source = (juce::Rectangle<float> ((float) x, (float) y, 1.0f, 1.0f) / scale)
                                        .getIntersection (logoArea)
                                        .translated (-logoArea.getX(), -logoArea.getY())
                                    * ((float) logo.getWidth() / logoArea.getWidth());
                auto coverage = 0.0, count = 0.0;

                for (int v = (int) source.getY(); v < (int) std::ceil (source.getBottom()); ++v)
                    for (int u = (int) source.getX(); u < (int) std::ceil (source.getRight()); ++u)
                    {
                        coverage += logo.getPixelAt (u, v).getFloatAlpha();
                        count += 1.0;
                    }

                // The mean alpha of the picture pixels touched, with those at the border counted
                // in full; a pixel that touches none is expected to be empty.
                const auto expected = count > 0.0 ? coverage / count : 0.0;
                // The backdrop's green is 28, so 28 gives 0 and pure white, 255, gives 1, on the
                // same scale as the mean alpha.
                const auto shown = (image.getPixelAt (x, y).getGreen() - backdrop.getGreen()) / (255.0 - backdrop.getGreen());
                error += std::abs (shown - expected);
                pixels += 1.0;
            }

        EXPECT_LT (error / pixels, allowedError);
    }
}

//==============================================================================
TEST_F (Panel, MissingOrUndecodablePicturesLeaveThePlainBackdrop)
{
    // One entry has no data at all, the other has data that is not a picture. Both must end in the
    // same drawing.
    const Assets::Bytes broken[] { {}, { notAPicture, (int) sizeof (notAPicture) } };

    for (const auto& bytes : broken)
    {
        SCOPED_TRACE (bytes.data == nullptr ? "absent" : "not a picture");

        auto assets = Assets::embedded();
        assets.background = bytes;
        assets.rear = bytes;
        assets.warning = bytes;
        make (assets);

        auto image = render();
        EXPECT_EQ (image.getPixelAt (200, 100), backdrop) << "front";
        EXPECT_EQ (image.getPixelAt (13, 330), frame);

        turnToRear();
        image = render();
        EXPECT_EQ (image.getPixelAt (200, 100), backdrop) << "rear";

        // The rear view shows no screws even when its picture is missing, so the plain backdrop
        // must be seen where their light spots would be.
        for (const auto& screw : screws)
        {
            const auto spot = screwLightSpot (screw.centre, screw.angle).toInt();
            EXPECT_EQ (image.getPixelAt (spot.x, spot.y), backdrop) << "no screw on the rear at " << spot.toString();
        }

        panel->setShowStereoWarning (true);
        image = render();

        // Checked by colour and not with viewShown, which needs the bright card to recognise the
        // warning view.
        for (auto p : { juce::Point<int> { 200, 100 }, onWarningCard, { 660, 330 } })
            EXPECT_EQ (image.getPixelAt (p.x, p.y), backdrop) << "warning at " << p.toString();

        EXPECT_TRUE (screwDrawnAt (image, screws[0]));
    }
}

TEST_F (Panel, MissingLogoLeavesNoLogoAndNoWayToTheRear)
{
    auto assets = Assets::embedded();
    assets.logo = {};
    make (assets);
    panel->setUpdateInfo (true, downloadPage);

    const auto background = embeddedPicture (BinaryData::background_texture_jpg, BinaryData::background_texture_jpgSize);
    const auto image = render();
    auto differing = 0;

    for (int y = 526; y < 630; ++y)
        for (int x = 565; x < 755; ++x)
            if (image.getPixelAt (x, y) != background.getPixelAt (x, y))
                ++differing;

    // The comparison is exact because the background is drawn at its own size, so a faint trace of
    // a logo would count too.
    EXPECT_EQ (differing, 0) << "pixels of the logo's area that are not the background";

    // The update is set, yet the notice appears on the rear alone, and without a logo no press
    // leads there.
    for (auto p : { logoCentre, logoAboveNotice, noticeLeftOfLogo, headerBand })
    {
        press (p);
        EXPECT_EQ (controlsVisible(), true) << p.toString();
    }

    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (Panel, MissingTypefacesLeaveTheDefaultFonts)
{
    auto assets = Assets::embedded();
    assets.regularFont = {};
    assets.semiBoldFont = {};
    assets.boldFont = {};
    make (assets);

    const juce::Label stock;

    for (auto* caption : { &intensityCaption(), &aperturaCaption(), &monoCaption() })
    {
        SCOPED_TRACE (caption->getText());
        EXPECT_EQ (caption->getFont(), stock.getFont());
    }

    // A button nobody has given a font serves as the reference, so the test does not depend on
    // which font the platform uses by default.
    EXPECT_EQ (bypass().buttonFont, BypassButton().buttonFont);
    EXPECT_EQ (knobLookAndFeel().scaleTypeface, nullptr);
    EXPECT_TRUE (knobLookAndFeel().knobFaceImage.isValid());

    // The notice is still written, in the default face.
    panel->setUpdateInfo (true, downloadPage);
    turnToRear();
    const auto image = render();
    auto white = 0;

    for (int y = 570; y < 633; ++y)
        for (int x = 27; x < 1293; ++x)
            if (image.getPixelAt (x, y).getGreen() > 235)
                ++white;

    // Lower than the 1500 asked of the embedded face, since the default face differs from one
    // platform to another.
    EXPECT_GT (white, 1000);
}

TEST_F (Panel, MissingKnobPictureLeavesTheProceduralFace)
{
    auto assets = Assets::embedded();
    assets.knob = {};
    make (assets);

    // An invalid image is how the look-and-feel is left without a picture. The typeface must still
    // be there: one missing asset does not take the others with it.
    EXPECT_FALSE (knobLookAndFeel().knobFaceImage.isValid());
    EXPECT_NE (knobLookAndFeel().scaleTypeface, nullptr);
}
