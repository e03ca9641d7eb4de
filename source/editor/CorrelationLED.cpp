/*
 * Shows the processor's stereo correlation as a lamp: the hue gives the reading, the brightness
 * tells whether there is signal. A timer polls the processor, updates both, and derives from them
 * a set of paint colours and a spoken description. A repaint or an accessibility event follows
 * only when the one or the other has changed. Painting does not ask the processor again; it works
 * from the hue and brightness left by the last tick.
 */
#include "CorrelationLED.h"

#include "processor/MarluneAudioProcessor.h"

namespace
{
constexpr int refreshIntervalMs = 33;

// One-pole smoothing per tick: a time constant of about half a second at 33 ms.
constexpr float brightnessKeep = 0.9355f;
// Adds up to 1 with brightnessKeep, so the brightness settles exactly on its target range of 0 to
// 1 and does not drift past it.
constexpr float brightnessTake = 0.0645f;

// A fully lit lamp that loses its signal falls below this after 70 ticks, about 2.3 seconds.
constexpr float glowThreshold = 0.01f;
constexpr float highlightThreshold = 0.1f;

constexpr float bezelDiameter = 63.4f;
constexpr float lensDiameter = 47.6f;
constexpr float highlightDiameter = 9.52f;
constexpr float highlightOffset = 7.14f;

const juce::Colour red { 0xffff0000 };
const juce::Colour yellow { 0xffffff00 };
const juce::Colour limeGreen { 0xff32cd32 };
const juce::Colour offColour { 0xff2a1010 };
} // namespace

CorrelationLED::CorrelationLED (MarluneAudioProcessor& processorToShow)
    : processor (processorToShow)
{
    setTitle ("Compatibilidad mono");
    setDescription ("Verde: buena compatibilidad mono; amarillo: media; rojo: poca. Solo se enciende con senal.");
    startTimer (refreshIntervalMs);
}

CorrelationLED::~CorrelationLED()
{
    // Ends the callbacks while the members they use still exist.
    stopTimer();
}

// Maps the correlation to flat bands of red, yellow and green joined by blends 0.2 wide. For
// example, 0.5 lies halfway from red to yellow and 0.8 halfway from yellow to green. The flat
// bands return the exact constants, which describe relies on when it compares hues.
juce::Colour CorrelationLED::hueForCorrelation (float correlation)
{
    const auto c = juce::jlimit (-1.0f, 1.0f, correlation);

    if (c <= 0.4f)
        return red;

    if (c < 0.6f)
        return red.interpolatedWith (yellow, (c - 0.4f) / 0.2f);

    if (c <= 0.7f)
        return yellow;

    if (c < 0.9f)
        return yellow.interpolatedWith (limeGreen, (c - 0.7f) / 0.2f);

    return limeGreen;
}

void CorrelationLED::timerCallback()
{
    auto target = 0.0f;

    // Without signal the correlation decays to meaningless values; keep the last hue.
    if (processor.isSignalPresent())
    {
        ledColour = hueForCorrelation (processor.getCorrelation());
        target = 1.0f;
    }

    brightness = brightness * brightnessKeep + target * brightnessTake;

    // A settled lamp would be painted with the same colours, so to the same pixels:
    // an idle window then costs no painting at all.
    const auto look = lookFor (ledColour, brightness);

    if (look != shownLook)
    {
        shownLook = look;
        repaint();
    }

    // Compared as words, so a fade that repaints on many ticks does not send an event for each of
    // them.
    const auto description = describe (ledColour, brightness);

    if (description != shownDescription)
    {
        shownDescription = description;

        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
    }
}

juce::String CorrelationLED::describe (juce::Colour hue, float level)
{
    // Tested before the hue, because the last hue is kept after the signal stops and a dark lamp
    // would still be named by it.
    if (level <= glowThreshold)
        return "apagado";

    if (hue == red)
        return "rojo";

    if (hue == yellow)
        return "amarillo";

    if (hue == limeGreen)
        return "verde";

    // Blends keep full red on the way from red to yellow and lose it towards green.
    return hue.getRed() == red.getRed() ? "naranja" : "verde amarillo";
}

std::unique_ptr<juce::AccessibilityHandler> CorrelationLED::createAccessibilityHandler()
{
    // Reads the lamp's current hue and brightness at each request, so it holds no text that could
    // go stale.
    class LampValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit LampValue (const CorrelationLED& lampToRead)
            : lamp (lampToRead) {}

        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return describe (lamp.ledColour, lamp.brightness); }
        void setValueAsString (const juce::String&) override {}

    private:
        const CorrelationLED& lamp;
    };

    return std::make_unique<juce::AccessibilityHandler> (*this,
                                                         juce::AccessibilityRole::staticText,
                                                         juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<LampValue> (*this) });
}

// Covers every colour and flag that lookFor sets. One left out here could change without causing a
// repaint.
bool CorrelationLED::Look::operator== (const Look& other) const noexcept
{
    return glowCentre == other.glowCentre && glowInner == other.glowInner && glowOuter == other.glowOuter
           && glowEdge == other.glowEdge && lensTop == other.lensTop && lensBottom == other.lensBottom
           && highlight == other.highlight && glows == other.glows && highlighted == other.highlighted;
}

// The single source of colours for both the timer's comparison and paint. At level 0 the display
// colour is offColour whatever the hue, so a hue change on a dark lamp alters nothing.
CorrelationLED::Look CorrelationLED::lookFor (juce::Colour hue, float level)
{
    const auto display = offColour.interpolatedWith (hue, level);
    Look look;
    look.glows = level > glowThreshold;
    look.highlighted = level > highlightThreshold;

    // Colours that will not be painted keep their defaults, so they cannot make two looks differ.
    if (look.glows)
    {
        look.glowCentre = display.withAlpha (level * 0.7f);
        look.glowInner = display.withAlpha (level * 0.45f);
        look.glowOuter = display.withAlpha (level * 0.15f);
        look.glowEdge = display.withAlpha (0.0f);
    }

    look.lensTop = display.brighter (0.6f + 0.4f * level);
    look.lensBottom = display.darker (0.4f);

    if (look.highlighted)
        look.highlight = juce::Colours::white.withAlpha (level * 0.5f);

    return look;
}

void CorrelationLED::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto centre = bounds.getCentre();
    const auto look = lookFor (ledColour, brightness);

    if (look.glows)
    {
        // A radial gradient from the centre to half the component's width; the stops at 0.3 and
        // 0.6 are fractions of that radius. The bezel, painted next, hides the glow's inner 31.7
        // units.
        juce::ColourGradient glow (look.glowCentre, centre, look.glowEdge, { centre.x, centre.y - bounds.getWidth() / 2.0f }, true);
        glow.addColour (0.3, look.glowInner);
        glow.addColour (0.6, look.glowOuter);
        g.setGradientFill (glow);
        g.fillEllipse (bounds);
    }

    g.setColour (juce::Colours::black);
    g.fillEllipse (juce::Rectangle<float> (bezelDiameter, bezelDiameter).withCentre (centre));

    // The bright point sits 9.52 above the centre, and the dark colour is reached 23.8 away from
    // it, 14.28 below the centre, so the lens looks lit from above.
    g.setGradientFill (juce::ColourGradient (look.lensTop,
                                             centre.x,
                                             centre.y - 0.2f * lensDiameter,
                                             look.lensBottom,
                                             centre.x,
                                             centre.y + 0.3f * lensDiameter,
                                             true));
    g.fillEllipse (juce::Rectangle<float> (lensDiameter, lensDiameter).withCentre (centre));

    if (look.highlighted)
    {
        g.setColour (look.highlight);
        g.fillEllipse (juce::Rectangle<float> (highlightDiameter, highlightDiameter)
                           .withCentre ({ centre.x - highlightOffset, centre.y - highlightOffset }));
    }
}
