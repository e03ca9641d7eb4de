/*
 * Turns what the plug-in reports, saves and renders into lines of text, and compares such lines
 * with those stored in fixture files. The functions ending in Lines produce them; record() runs
 * these and writes the files, while matches() reads a file back through recorded() and lists what
 * differs. Damaged states may kill the process that loads them, so verdictLines() starts the
 * program again as a child, and printVerdicts() answers there over standard output. Both sides
 * share nothing but an index into the list of damages, which therefore has to come out in the same
 * order in every process. Numbers are written with all their digits and audio as hashes of its
 * bits, so equal lines mean equal values up to a hash collision.
 */
#include "Recorded.h"

#include "ChildRun.h"
#include "Noise.h"

#include <juce_core/juce_core.h>

#include <cinttypes>
#include <cstdio>

using namespace Steinberg;

namespace
{
// The quotes make empty texts and blanks at either end visible in a fixture line.
std::string quoted (const std::string& text)
{
    return "\"" + text + "\"";
}

// For the interface's fixed-size char fields: reading stops at the field's size, so one filled to
// the last byte without a closing zero is not read beyond its end.
std::string quoted (const char* text, size_t size)
{
    return quoted (std::string (text, strnlen (text, size)));
}

// 17 significant digits tell any two doubles apart, so comparing the texts compares the values
// exactly: 0.1 comes out as 0.10000000000000001. The longest such text has 24 characters and fits
// the buffer.
std::string number (double value)
{
    char text[40];
    std::snprintf (text, sizeof (text), "%.17g", value);
    return text;
}

// Always eight digits, padded with zeros: 255 gives 000000ff.
std::string hex32 (uint32 value)
{
    char text[12];
    std::snprintf (text, sizeof (text), "%08" PRIx32, value);
    return text;
}

// Group size 0 leaves out the blanks between bytes, so a whole state stays one field of its line.
std::string hexOf (const std::vector<uint8>& bytes)
{
    return juce::String::toHexString (bytes.data(), (int) bytes.size(), 0).toStdString();
}

// The way back from hexOf(), used by recordedState() to get a stored state as bytes.
std::vector<uint8> bytesOf (const std::string& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    const auto* data = static_cast<const uint8*> (block.getData());
    return { data, data + block.getSize() };
}

const char* yesNo (bool value)
{
    return value ? "yes" : "no";
}

// Guarantees a non-empty error whenever it returns null; callers up to record() stop on that text.
std::unique_ptr<Vst3Instance> newInstance (Vst3Module& module, std::string& error)
{
    auto instance = Vst3Instance::create (module, error);
    if (instance == nullptr && error.empty())
        error = "no instance";
    return instance;
}

/** The processor's own block in a state: "VC2!", the length of its text, the text and a zero. */
std::pair<size_t, size_t> processorBlockOf (const std::vector<uint8>& state)
{
    // The bound keeps the four marker bytes and the four length bytes inside the state, so a state
    // shorter than 8 bytes is never read.
    for (size_t i = 0; i + 8 <= state.size(); ++i)
        if (std::memcmp (state.data() + i, "VC2!", 4) == 0)
        {
            // The length is stored lowest byte first: 02 01 00 00 is 2 + 256 = 258. With the
            // marker at 0 the block then ends at 0 + 8 + 258 + 1 = 267, one past its closing zero,
            // or at the end of the state if that comes sooner.
            const auto length = (size_t) state[i + 4] | (size_t) state[i + 5] << 8 | (size_t) state[i + 6] << 16 | (size_t) state[i + 7] << 24;
            return { i, std::min (state.size(), i + 8 + length + 1) };
        }
    // Without a marker the whole state counts as the block, which leaves forEachVerdict() no bytes
    // to flip, only the cuts.
    return { 0, state.size() };
}

// The two header lines start with "#", which recorded() skips. Line ends are written as "\n" on
// every platform, so the files come out the same wherever they are recorded.
bool writeLines (const juce::File& file, const std::string& what, const std::vector<std::string>& lines, std::string& error)
{
    juce::String text = "# " + juce::String (what) + "\n# Recorded by marlune_vst3_conformance --record; compared line by line by its Fixture tests.\n";
    for (const auto& line : lines)
        text << juce::String (line) << "\n";
    if (! file.replaceWithText (text, false, false, "\n"))
    {
        error = "cannot write " + file.getFullPathName().toStdString();
        return false;
    }
    return true;
}
// Loads damaged states one after another, from the damage at index first, and reports each twice:
// trying before the load, verdictOf after it. If the process dies in between, the last name given
// to trying is the culprit. The caller counts on the order: all cuts by length, then all flips by
// offset and bit.
bool forEachVerdict (Vst3Module& module, AudioThread& audio, size_t first, const std::function<void (const std::string&)>& trying, const std::function<void (const std::string&)>& verdictOf, std::string& error)
{
    // The state to be damaged and the state in place before each load come from different
    // settings, so that an accepted load can be told from a refused one by what is saved
    // afterwards.
    std::vector<uint8> base, previous;
    for (const auto& [name, into] : { std::pair<const char*, std::vector<uint8>*> { "host-bypassed", &base }, { "ours-bypassed", &previous } })
    {
        auto instance = newInstance (module, error);
        if (instance == nullptr || ! instance->prepare (48000.0, 512))
            return false;
        Rendering::setValues (audio, *instance, Recorded::valuesOf (*instance, Recorded::setting (name)));
        const auto saved = instance->saveComponent();
        if (! saved.has_value())
        {
            error = "getState failed";
            return false;
        }
        *into = *saved;
    }

    // Built in full even when first is large, since first is an index into the whole list. Cuts
    // run from 0 bytes to one less than the full size, so there are exactly as many as the state
    // has bytes; record() uses that number.
    std::vector<std::pair<std::string, std::vector<uint8>>> damages;
    for (size_t cut = 0; cut < base.size(); ++cut)
        damages.push_back ({ "cut " + std::to_string (cut), { base.begin(), base.begin() + (std::ptrdiff_t) cut } });
    // Starts behind the processor's own block, whose bytes are not flipped here. A state of 1000
    // bytes whose block ends at 267 gives 733 * 8 = 5864 flips.
    for (auto offset = processorBlockOf (base).second; offset < base.size(); ++offset)
        for (int bit = 0; bit < 8; ++bit)
        {
            // A fresh copy for each flip, so that a damaged state differs from the base in exactly
            // one bit.
            auto damaged = base;
            damaged[offset] = (uint8) (damaged[offset] ^ (1 << bit));
            damages.push_back ({ "flip " + std::to_string (offset) + " " + std::to_string (bit), damaged });
        }

    auto instance = newInstance (module, error);
    if (instance == nullptr)
        return false;
    // A first equal to the number of damages is valid and does nothing: that happens when the last
    // damage of all killed the child before.
    for (auto i = first; i < damages.size(); ++i)
    {
        const auto& [what, damaged] = damages[i];
        trying (what);
        // Puts the known state back before each damage; otherwise a state accepted earlier would
        // be compared in its place and a refusal would look like an acceptance.
        instance->loadComponent (previous);
        instance->loadComponent (damaged);
        const auto after = instance->saveComponent();
        // Refused means that the state saved afterwards equals the one before byte for byte; the
        // results of the load calls are not used. Anything else is accepted, with the hash of what
        // is saved now.
        verdictOf (what + " " + (! after.has_value() ? std::string ("no state saved after") : *after == previous ? std::string ("refused")
                                                                                                                 : "accepted " + hex32 (Recorded::hashOf (after->data(), after->size()))));
    }
    return true;
}

} // namespace

namespace Recorded
{
// Built once and kept for the whole run, so references handed out by setting() stay valid. A value
// of -1 leaves that parameter untouched, see valuesOf(). "defaults" has to stay first, because
// setting() falls back to it.
const std::vector<Setting>& settings()
{
    // Our 1..10 scales on their 0.01 grid: 7.25 is (7.25 - 1) / 9.
    static const std::vector<Setting> all {
        { "defaults" },
        { "setting", 6.25 / 9.0, 2.5 / 9.0, 0.0, 0.0 },
        { "ours-bypassed", -1.0, -1.0, 1.0, -1.0 },
        { "host-bypassed", 6.25 / 9.0, 2.5 / 9.0, 0.0, 1.0 },
        { "extremes", 1.0, 0.0, 1.0, 1.0 },
    };
    return all;
}

const Setting& setting (const std::string& name)
{
    for (const auto& each : settings())
        if (each.name == name)
            return each;
    // An unknown name gives "defaults". renderLines() relies on it for "automation", which has no
    // entry of its own.
    return settings().front();
}

// Negative values are dropped, so "ours-bypassed" yields one pair only, the bypass at 1.
std::vector<std::pair<Vst::ParamID, double>> valuesOf (const Vst3Instance& instance, const Setting& chosen)
{
    std::vector<std::pair<Vst::ParamID, double>> values;
    for (const auto& [id, value] : { std::pair { instance.intensidad, chosen.intensidad }, { instance.apertura, chosen.apertura }, { instance.bypass, chosen.bypass }, { instance.hostBypass, chosen.hostBypass } })
        if (value >= 0.0)
            values.emplace_back (id, value);
    return values;
}

// 4096 frames are eight stretches of 512 for renderLines() and one single block at its largest
// block size.
juce::AudioBuffer<float> renderInput()
{
    return TestAudio::makeNoise (2, 4096, 4096);
}

// Points every 256 frames, counted from the start of the render and not of the block, so they fall
// on the same frames at every block size. The parameter ids are copied into the function returned,
// which therefore does not refer to the instance.
Rendering::ChangesForBlock automation (const Vst3Instance& instance)
{
    const auto intensidad = instance.intensidad, apertura = instance.apertura, bypass = instance.bypass;
    return [=] (int, int start, int length, ParameterChanges& changes)
    {
        // Rounds the block's start up to the next multiple of 256: a block from 64 begins looking
        // at 256, one from 512 at 512 itself. Blocks without a multiple add nothing.
        for (int frame = (start + 255) / 256 * 256; frame < start + length; frame += 256)
        {
            const auto point = frame / 256;
            // Runs through 0.1, 0.3, 0.5, 0.7 and 0.9, while the other goes 0.9, 0.6, 0.3 and
            // about 0. Cycles of five and four repeat together only after 20 points, more than the
            // 16 in 4096 frames.
            changes.add (intensidad, frame - start, 0.1 + 0.2 * (point % 5));
            changes.add (apertura, frame - start, 0.9 - 0.3 * (point % 4));
            // On at point 6, off again at point 12. Both frames have to be multiples of 256, or
            // this loop would never reach them.
            if (frame == 1536 || frame == 3072)
                changes.add (bypass, frame - start, frame == 1536 ? 1.0 : 0.0);
        }
    };
}

Rendering::ChangesForBlock hostBypassAutomation (const Vst3Instance& instance)
{
    const auto hostBypass = instance.hostBypass;
    return [=] (int, int start, int length, ParameterChanges& changes)
    {
        // Kept in rising order, as a block of 4096 holds both points, at offsets 1024 and 2560.
        // With blocks of 512 they fall at offset 0 of the blocks starting there.
        for (const auto frame : { 1024, 2560 })
            if (frame >= start && frame < start + length)
                changes.add (hostBypass, frame - start, frame == 1024 ? 1.0 : 0.0);
    };
}

// FNV-1a over bytes, with its 32-bit offset basis and prime; the multiplication wraps, as unsigned
// arithmetic does. No bytes at all give the basis, 811c9dc5.
uint32 hashOf (const void* data, size_t size)
{
    uint32 hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const uint8*> (data)[i]) * 16777619u;
    return hash;
}

// The info structs are zeroed before each call, so a call that fills in nothing still gives the
// same line every time: its result with empty fields.
std::vector<std::string> factoryLines (const Vst3Module& module)
{
    std::vector<std::string> lines;
    auto* factory = module.getFactory();
    PFactoryInfo info {};
    const auto infoResult = factory->getFactoryInfo (&info);
    lines.push_back ("factory " + Vst3::resultName (infoResult) + " vendor=" + quoted (info.vendor, sizeof (info.vendor)) + " url=" + quoted (info.url, sizeof (info.url))
                     + " email=" + quoted (info.email, sizeof (info.email)) + " flags=" + std::to_string (info.flags));

    const auto factory2 = Vst3::query<IPluginFactory2> (factory, IPluginFactory2_iid);
    const auto factory3 = Vst3::query<IPluginFactory3> (factory, IPluginFactory3_iid);
    lines.push_back (std::string ("interfaces IPluginFactory2=") + yesNo ((bool) factory2) + " IPluginFactory3=" + yesNo ((bool) factory3));
    lines.push_back ("classes " + std::to_string (factory->countClasses()));
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo plain {};
        const auto result = factory->getClassInfo (i, &plain);
        lines.push_back ("class " + std::to_string (i) + " " + Vst3::resultName (result) + " cid=" + Vst3::hexOf (plain.cid) + " cardinality=" + std::to_string (plain.cardinality)
                         + " category=" + quoted (plain.category, sizeof (plain.category)) + " name=" + quoted (plain.name, sizeof (plain.name)));
        // The later factory interfaces are optional: a factory without them gets no class2 or
        // classW lines, and the "interfaces" line says why.
        if (factory2)
        {
            PClassInfo2 second {};
            const auto result2 = factory2->getClassInfo2 (i, &second);
            lines.push_back ("class2 " + std::to_string (i) + " " + Vst3::resultName (result2) + " cid=" + Vst3::hexOf (second.cid) + " classFlags=" + std::to_string (second.classFlags)
                             + " subCategories=" + quoted (second.subCategories, sizeof (second.subCategories)) + " vendor=" + quoted (second.vendor, sizeof (second.vendor))
                             + " version=" + quoted (second.version, sizeof (second.version)) + " sdkVersion=" + quoted (second.sdkVersion, sizeof (second.sdkVersion)));
        }
        if (factory3)
        {
            PClassInfoW wide {};
            const auto resultW = factory3->getClassInfoUnicode (i, &wide);
            lines.push_back ("classW " + std::to_string (i) + " " + Vst3::resultName (resultW) + " cid=" + Vst3::hexOf (wide.cid) + " cardinality=" + std::to_string (wide.cardinality)
                             + " category=" + quoted (wide.category, sizeof (wide.category)) + " name=" + quoted (Vst3::toUtf8 (wide.name, PClassInfo::kNameSize))
                             + " classFlags=" + std::to_string (wide.classFlags) + " subCategories=" + quoted (wide.subCategories, sizeof (wide.subCategories))
                             + " vendor=" + quoted (Vst3::toUtf8 (wide.vendor, PClassInfo2::kVendorSize)) + " version=" + quoted (Vst3::toUtf8 (wide.version, PClassInfo2::kVersionSize))
                             + " sdkVersion=" + quoted (Vst3::toUtf8 (wide.sdkVersion, PClassInfo2::kVersionSize)));
        }
    }
    return lines;
}

// Expects an instance that is not active, since it calls setup() three times. It leaves the
// instance at the last rate, 96 kHz.
std::vector<std::string> componentLines (Vst3Instance& instance)
{
    std::vector<std::string> lines;
    auto* component = instance.component();
    TUID controllerClass {};
    component->getControllerClassId (controllerClass);
    lines.push_back ("controller class " + Vst3::hexOf (controllerClass));

    for (const auto& [type, typeName] : { std::pair { Vst::kAudio, "audio" }, { Vst::kEvent, "event" } })
        for (const auto& [direction, directionName] : { std::pair { Vst::kInput, "input" }, { Vst::kOutput, "output" } })
        {
            const auto count = component->getBusCount (type, direction);
            lines.push_back (std::string ("buses ") + typeName + " " + directionName + " " + std::to_string (count));
            for (int32 i = 0; i < count; ++i)
            {
                Vst::BusInfo bus {};
                const auto result = component->getBusInfo (type, direction, i, bus);
                lines.push_back (std::string ("bus ") + typeName + " " + directionName + " " + std::to_string (i) + " " + Vst3::resultName (result) + " name=" + quoted (Vst3::toUtf8 (bus.name, 128))
                                 + " channels=" + std::to_string (bus.channelCount) + " type=" + std::to_string (bus.busType) + " flags=" + std::to_string (bus.flags));
                if (type == Vst::kAudio)
                {
                    // Starts at 0, so the line is the same on every run even if the call writes
                    // nothing.
                    Vst::SpeakerArrangement arrangement = 0;
                    const auto arranged = instance.processor()->getBusArrangement (direction, i, arrangement);
                    lines.push_back (std::string ("arrangement ") + directionName + " " + std::to_string (i) + " " + Vst3::resultName (arranged) + " " + std::to_string (arrangement));
                }
            }
        }

    auto* processor = instance.processor();
    lines.push_back ("sample sizes 32 " + Vst3::resultName (processor->canProcessSampleSize (Vst::kSample32)) + " 64 " + Vst3::resultName (processor->canProcessSampleSize (Vst::kSample64)));
    // Latency and tail are asked for after each setup, because both may depend on the sample rate.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto setUp = instance.setup (rate, 512);
        lines.push_back ("at " + number (rate) + " " + Vst3::resultName (setUp) + " latency " + std::to_string (processor->getLatencySamples()) + " tail " + std::to_string (processor->getTailSamples()));
    }
    const auto requirements = Vst3::query<Vst::IProcessContextRequirements> (component, Vst::IProcessContextRequirements_iid);
    lines.push_back ("context requirements " + (requirements ? std::to_string (requirements->getProcessContextRequirements()) : std::string ("none")));

    auto* controller = instance.controller();
    lines.push_back (std::string ("component IUnitInfo=") + yesNo ((bool) Vst3::query<Vst::IUnitInfo> (component, Vst::IUnitInfo_iid))
                     + " controller IEditController2=" + yesNo ((bool) Vst3::query<Vst::IEditController2> (controller, Vst::IEditController2_iid))
                     + " IMidiMapping=" + yesNo ((bool) Vst3::query<Vst::IMidiMapping> (controller, Vst::IMidiMapping_iid)));
    // Units are asked of the controller; the component's answer to the same interface is only
    // noted in the line above.
    if (const auto units = Vst3::query<Vst::IUnitInfo> (controller, Vst::IUnitInfo_iid))
    {
        lines.push_back ("units " + std::to_string (units->getUnitCount()) + " program lists " + std::to_string (units->getProgramListCount()) + " selected " + std::to_string (units->getSelectedUnit()));
        for (int32 i = 0; i < units->getUnitCount(); ++i)
        {
            Vst::UnitInfo unit {};
            const auto result = units->getUnitInfo (i, unit);
            lines.push_back ("unit " + std::to_string (i) + " " + Vst3::resultName (result) + " id=" + std::to_string (unit.id) + " parent=" + std::to_string (unit.parentUnitId)
                             + " name=" + quoted (Vst3::toUtf8 (unit.name, 128)) + " programList=" + std::to_string (unit.programListId));
        }
    }
    else
    {
        lines.push_back ("controller IUnitInfo=no");
    }
    return lines;
}

// For each parameter: its info, 23 values turned into text and back, then typed texts. It only
// asks the controller and sets nothing, so the value in the info line is the one the instance came
// with.
std::vector<std::string> parameterLines (Vst3Instance& instance)
{
    std::vector<std::string> lines;
    auto* controller = instance.controller();
    lines.push_back ("parameters " + std::to_string (controller->getParameterCount()));
    for (const auto& info : instance.getInfos())
    {
        const auto id = std::to_string (info.id);
        lines.push_back ("parameter " + id + " title=" + quoted (Vst3::toUtf8 (info.title, 128)) + " short=" + quoted (Vst3::toUtf8 (info.shortTitle, 128)) + " units="
                         + quoted (Vst3::toUtf8 (info.units, 128)) + " steps=" + std::to_string (info.stepCount) + " default=" + number (info.defaultNormalizedValue)
                         + " flags=" + std::to_string (info.flags) + " unit=" + std::to_string (info.unitId) + " value=" + number (controller->getParamNormalized (info.id)));

        std::vector<double> values;
        // 0 to 1 in steps of 0.05. The default and a third are added below; a third lies off that
        // grid and shows how the text rounds.
        for (int i = 0; i <= 20; ++i)
            values.push_back (i / 20.0);
        values.push_back (info.defaultNormalizedValue);
        values.push_back (1.0 / 3.0);
        for (const auto value : values)
        {
            Vst::String128 text {};
            const auto toText = controller->getParamStringByValue (info.id, value, text);
            // -1 lies outside the normalised range, so a call that refuses the text without
            // writing a value shows up as "back ... -1".
            Vst::ParamValue back = -1.0;
            const auto fromText = controller->getParamValueByString (info.id, text, back);
            lines.push_back ("text " + id + " " + number (value) + " " + Vst3::resultName (toText) + " " + quoted (Vst3::toUtf8 (text, 128)) + " back " + Vst3::resultName (fromText) + " "
                             + number (back) + " plain " + number (controller->normalizedParamToPlain (info.id, value)) + " normalised "
                             + number (controller->plainParamToNormalized (info.id, controller->normalizedParamToPlain (info.id, value))));
        }
        // Numbers inside and outside the 1 to 10 scale, a decimal comma, an exponent, switch
        // words, nothing at all, blanks and a unit. Each goes to every parameter, switches
        // included.
        for (const auto* typed : { "1", "1.0", "2", "5", "5.5", "5,5", "7.25", "10", "11", "0", "-3", "1e1", "On", "Off", "on", "off", "true", "false", "Yes", "abc", "", " 5 ", "5 dB" })
        {
            auto text = Vst3::toUtf16 (typed);
            Vst::ParamValue value = -1.0;
            const auto result = controller->getParamValueByString (info.id, reinterpret_cast<Vst::TChar*> (text.data()), value);
            lines.push_back ("typed " + id + " " + quoted (typed) + " " + Vst3::resultName (result) + " " + number (value));
        }
    }
    return lines;
}

// Two lines for each setting, the saved bytes and the values a second instance shows after loading
// them, then three lines on the controller's own state.
std::vector<std::string> stateLines (Vst3Module& module, AudioThread& audio, std::string& error)
{
    std::vector<std::string> lines;
    for (const auto& chosen : settings())
    {
        auto instance = newInstance (module, error);
        if (instance == nullptr || ! instance->prepare (48000.0, 512))
            return {};
        // The values go through the processor, on the audio thread, before the state is saved;
        // saving first would record the defaults for every setting.
        Rendering::setValues (audio, *instance, valuesOf (*instance, chosen));
        const auto saved = instance->saveComponent();
        lines.push_back ("component " + chosen.name + " " + (saved.has_value() ? hexOf (*saved) : std::string ("none")));

        // Loaded by a new instance and handed to its controller, as a host reopening a project.
        auto reopened = newInstance (module, error);
        if (reopened == nullptr)
            return {};
        const auto loaded = saved.has_value() ? reopened->loadComponent (*saved) : kResultFalse;
        // Without this step the controller would not have been given the loaded state, and the
        // values below are read from the controller.
        reopened->syncController();
        std::string values = "values " + chosen.name + " " + Vst3::resultName (loaded);
        for (const auto value : reopened->controllerValues())
            values += " " + number (value);
        lines.push_back (values);
    }

    auto instance = newInstance (module, error);
    if (instance == nullptr)
        return {};
    std::vector<uint8> controllerState;
    const auto saved = instance->saveController (controllerState);
    lines.push_back ("controller getState " + Vst3::resultName (saved) + " " + hexOf (controllerState));
    lines.push_back ("controller setState of that " + Vst3::resultName (instance->loadController (controllerState)));
    lines.push_back ("controller setState of 16 zeros " + Vst3::resultName (instance->loadController (std::vector<uint8> (16, 0))));
    return lines;
}

// The child's side of verdictLines(). Its output is a small protocol: "trying", "verdict", "error"
// and "verdicts done" at the start of a line. Changing a word here means changing it there.
int printVerdicts (const std::string& bundle, size_t first)
{
    Vst3Module module (bundle);
    AudioThread audio;
    std::string error;
    const auto say = [] (const char* kind, const std::string& line)
    {
        std::printf ("%s %s\n", kind, line.c_str());
        // Flushed line by line, since text still in the buffer is lost when the process dies, and
        // with it the name of the damage that killed it.
        std::fflush (stdout);
    };
    if (! module.isReady() || ! forEachVerdict (
            module,
            audio,
            first,
            [&] (const std::string& what)
            { say ("trying", what); },
            [&] (const std::string& line)
            { say ("verdict", line); },
            error))
    {
        std::printf ("error %s\n", module.isReady() ? error.c_str() : module.getError().c_str());
        return 1;
    }
    std::printf ("verdicts done\n");
    return 0;
}

// Expects error to be empty on entry, as any text in it ends the loop after the first child. The
// program has to be one that answers --verdicts-from with printVerdicts().
std::vector<std::string> verdictLines (const std::string& program, const std::string& bundle, std::string& error)
{
    // Each child goes on from the first damage not done; one that kills it is recorded so.
    std::vector<std::string> lines;
    // first counts the damages dealt with. If a child gives verdicts for 0 to 4 and dies on 5,
    // first is 5 after reading its output; "cut 5 crashed" is added and the next child starts at
    // 6.
    for (size_t first = 0;;)
    {
        juce::StringArray command;
        command.add (juce::String (program));
        command.add ("--plugin=" + juce::String (bundle));
        command.add ("--verdicts-from=" + juce::String ((juce::int64) first));
        const auto result = ChildRun::run (command);
        juce::StringArray output;
        output.addLines (result.output);
        // The damage begun but not yet judged: set by "trying" and cleared by its verdict, so
        // whatever is left at the end is what the child died on.
        juce::String tried;
        bool done = false;
        for (const auto& line : output)
        {
            if (line.startsWith ("trying "))
                tried = line.fromFirstOccurrenceOf ("trying ", false, false);
            else if (line.startsWith ("verdict "))
            {
                lines.push_back (line.fromFirstOccurrenceOf ("verdict ", false, false).toStdString());
                tried = {};
                ++first;
            }
            else if (line == "verdicts done")
                done = true;
            else if (line.startsWith ("error "))
                error = line.toStdString();
        }
        if (done || ! error.empty())
            return error.empty() ? lines : std::vector<std::string>();
        // Nothing was begun, so no damage can be blamed. Going on would start the same child again
        // with the same index, for ever.
        if (tried.isEmpty())
        {
            error = "a child ended before any damaged state: " + result.output.getLastCharacters (400).toStdString();
            return {};
        }
        lines.push_back (tried.toStdString() + " crashed");
        ++first;
    }
}

// 3 rates, 4 block sizes and 6 names give 72 lines, each from a new instance, so nothing left over
// from one render reaches the next.
std::vector<std::string> renderLines (Vst3Module& module, AudioThread& audio, std::string& error)
{
    std::vector<std::string> lines;
    const auto input = renderInput();
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto blockSize : { 1, 64, 512, 4096 })
            for (const auto* name : { "defaults", "setting", "ours-bypassed", "host-bypassed", "automation", "host-bypass-automation" })
            {
                auto instance = newInstance (module, error);
                if (instance == nullptr || ! instance->prepare (rate, 4096))
                    return {};
                const std::string chosen = name;
                // The host bypass is switched during "setting", not during the defaults; the plain
                // names stand for themselves.
                const auto values = valuesOf (*instance, setting (chosen == "host-bypass-automation" ? "setting" : chosen));
                const auto automated = chosen == "automation" ? automation (*instance) : chosen == "host-bypass-automation" ? hostBypassAutomation (*instance)
                                                                                                                            : Rendering::ChangesForBlock();
                const auto rendered = Rendering::render (audio, *instance, input, { blockSize }, [&] (int block, int start, int length, ParameterChanges& changes)
                                                         {
                                                             // The starting values come at frame 0 of the first
                                                             // block, ahead of any automation point added for the
                                                             // same block.
                                                             if (block == 0)
                                                                 for (const auto& [id, value] : values)
                                                                     changes.add (id, 0, value);
                                                             if (automated)
                                                                 automated (block, start, length, changes); });
                std::string line = "render " + number (rate) + " " + std::to_string (blockSize) + " " + chosen;
                // One hash for each 512 frames, so a differing line also tells where the sound
                // changed: the third hash covers frames 1024 to 1535. The input's length has to be
                // a multiple of 512, or the last stretch would reach past its end.
                for (int start = 0; start < input.getNumSamples(); start += 512)
                {
                    std::vector<float> stretch;
                    for (int i = start; i < start + 512; ++i)
                        for (int ch = 0; ch < rendered.audio.getNumChannels(); ++ch)
                            stretch.push_back (rendered.audio.getSample (ch, i));
                    // Hashes the bits of 1024 interleaved floats, so even 0.0 and -0.0 count as
                    // different.
                    line += " " + hex32 (hashOf (stretch.data(), stretch.size() * sizeof (float)));
                }
                lines.push_back (line);
            }
    return lines;
}

std::string folder()
{
    return MARLUNE_VST3_FIXTURES;
}

// A file that cannot be read gives no lines, which matches() reports as no fixture.
std::vector<std::string> recorded (const std::string& file)
{
    juce::StringArray lines;
    lines.addLines (juce::File (juce::String (folder())).getChildFile (file).loadFileAsString());
    std::vector<std::string> result;
    for (const auto& line : lines)
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            result.push_back (line.toStdString());
    return result;
}

// The blank closing the prefix keeps a name from matching a longer one that begins with it.
// Returns no bytes if the setting was not recorded.
std::vector<uint8> recordedState (const std::string& name)
{
    const auto prefix = "component " + name + " ";
    for (const auto& line : recorded ("states.txt"))
        if (line.rfind (prefix, 0) == 0)
            return bytesOf (line.substr (prefix.size()));
    return {};
}

::testing::AssertionResult matches (const std::string& file, const std::vector<std::string>& lines, bool anyVerdictWhereUndefined)
{
    // A copy that may be altered: lines ending in one of the two words are replaced by today's,
    // and so compare equal. Lines beyond the end of today's are left alone and still count as
    // differences.
    auto expected = recorded (file);
    // What the framework's wrapper did there cannot be told (it crashed, or read outside the
    // state): any verdict is taken, and whether it crashes is checked on its own.
    if (anyVerdictWhereUndefined)
        for (size_t i = 0; i < expected.size() && i < lines.size(); ++i)
            for (const auto* undefined : { " crashed", " undefined" })
                if (expected[i].size() > std::strlen (undefined) && expected[i].compare (expected[i].size() - std::strlen (undefined), std::string::npos, undefined) == 0)
                    expected[i] = lines[i];
    if (expected.empty())
        return ::testing::AssertionFailure() << "no fixture " << folder() << "/" << file;
    auto failure = ::testing::AssertionFailure();
    int differences = 0;
    // Runs to the longer of the two lists, so lines added or lost at the end are differences too.
    for (size_t i = 0; i < std::max (expected.size(), lines.size()); ++i)
    {
        const auto* want = i < expected.size() ? expected[i].c_str() : "(nothing)";
        const auto* got = i < lines.size() ? lines[i].c_str() : "(nothing)";
        if (std::strcmp (want, got) != 0 && ++differences <= 8)
            failure << "\n  line " << i + 1 << ": recorded " << want << "\n          now      " << got;
    }
    if (differences == 0)
        return ::testing::AssertionSuccess();
    return failure << "\n"
                   << differences << " of " << expected.size() << " lines of " << file << " differ";
}

// Produces all lines before writing a file, so an error on the way leaves the stored fixtures as
// they were. A relative folder is taken from the current directory.
bool record (const std::string& program, const std::string& bundle, const std::string& into, std::string& error)
{
    Vst3Module module (bundle);
    if (! module.isReady())
    {
        error = module.getError();
        return false;
    }
    AudioThread audio;
    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (into)));
    if (! directory.createDirectory())
    {
        error = "cannot make " + directory.getFullPathName().toStdString();
        return false;
    }

    auto instance = newInstance (module, error);
    if (instance == nullptr)
        return false;
    // Read first, while the instance is as it was created; componentLines() then changes its
    // setup.
    const auto parameters = parameterLines (*instance);
    const auto component = componentLines (*instance);
    instance.reset();
    const auto states = stateLines (module, audio, error);
    auto verdicts = error.empty() ? verdictLines (program, bundle, error) : std::vector<std::string>();
    // The framework's wrapper takes the 8 bytes before its closing "JUCEPrivateData" for the
    // length of its private block and reads that far back, inside the state or outside it:
    // flipped there, a load reads memory that is not the state's, and its verdict changes from
    // run to run where it does not crash.
    const auto size = (size_t) std::count_if (verdicts.begin(), verdicts.end(), [] (const std::string& line)
                                              { return line.rfind ("cut ", 0) == 0; });
    for (auto& line : verdicts)
    {
        juce::StringArray fields;
        fields.addTokens (juce::String (line), " ", "");
        const auto offset = (size_t) fields[1].getIntValue();
        // With a state of 1000 bytes this selects the flips at offsets 977 to 984, the 8 bytes
        // before the closing 15. Adding to the offset instead of subtracting from the size avoids
        // unsigned wrap-around for small sizes. Crashes keep their own word.
        if (fields[0] == "flip" && offset + 23 >= size && offset + 15 < size && fields[3] != "crashed")
            line = (fields[0] + " " + fields[1] + " " + fields[2] + " undefined").toStdString();
    }
    const auto renders = error.empty() ? renderLines (module, audio, error) : std::vector<std::string>();
    if (! error.empty())
        return false;

    // Written one after another; the first failure stops the rest and leaves its reason in error.
    return writeLines (directory.getChildFile ("factory.txt"), "The factory and its classes as a host's scan reads them.", factoryLines (module), error)
           && writeLines (directory.getChildFile ("component.txt"), "A new instance's buses, arrangements, sample sizes, latency and tail, units.", component, error)
           && writeLines (directory.getChildFile ("parameters.txt"), "Every parameter as the controller lists it, its value texts both ways, plain values and typed texts.", parameters, error)
           && writeLines (directory.getChildFile ("states.txt"), "The component's state (hex) of each setting, the controller's values once a new instance loaded it, the controller's own state.", states, error)
           && writeLines (directory.getChildFile ("verdicts.txt"), "The host-bypassed state cut at every length and each bit of the wrapper's part after the processor's block flipped, loaded over the ours-bypassed state: refused, accepted with the FNV-1a of the state saved after, crashed (the child process loading it died), or undefined (a flip in the wrapper's length of its private block, which makes it read outside the state).", verdicts, error)
           && writeLines (directory.getChildFile ("renders.txt"), "FNV-1a of each 512 frames (interleaved float bits) of 4096 frames of noise through a new instance: rate, block size, setting.", renders, error);
}
} // namespace Recorded
