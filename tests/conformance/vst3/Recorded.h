#pragma once

#include "AudioThread.h"
#include "Rendering.h"
#include "Vst3Instance.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

/** What a host sees of the plug-in, as text lines: recorded once from the framework's VST3 into
    tests/fixtures/vst3 (--record=DIR), and compared line by line with what a bundle shows now.
    The same functions make both, so a line differs only where the bundle does.
*/
namespace Recorded
{
/** A setting, as normalised values of our parameters and the host's bypass. */
struct Setting
{
    std::string name;
    double intensidad = -1.0, apertura = -1.0, bypass = -1.0, hostBypass = -1.0; // -1: left as it is
};
const std::vector<Setting>& settings();
const Setting& setting (const std::string& name);
/** The setting's values for the instance's parameter ids. */
std::vector<std::pair<Steinberg::Vst::ParamID, double>> valuesOf (const Vst3Instance&, const Setting&);

/** The noise every recorded render starts from. */
juce::AudioBuffer<float> renderInput();
/** The recorded renders' automation: points every 256 frames, our bypass on and off again. */
Rendering::ChangesForBlock automation (const Vst3Instance&);
/** The host's bypass on from frame 1024 to 2560. */
Rendering::ChangesForBlock hostBypassAutomation (const Vst3Instance&);

/** FNV-1a of bytes: the fixture's hashes. */
Steinberg::uint32 hashOf (const void* data, size_t size);

/** Factory and class information. */
std::vector<std::string> factoryLines (const Vst3Module&);
/** Buses, latency, tail, sample sizes and units of a new instance. */
std::vector<std::string> componentLines (Vst3Instance&);
/** Every parameter's information, value texts both ways, plain values. */
std::vector<std::string> parameterLines (Vst3Instance&);
/** The component's state of every setting, the controller's values after loading it, and
    the controller's own state. */
std::vector<std::string> stateLines (Vst3Module&, AudioThread&, std::string& error);
/** What loading each cut of the host-bypassed state and each bit flipped in the wrapper's part
    of it does: refused, accepted with the hash of the state saved after, or crashed. The loads
    run in child processes of the program (printVerdicts), so that one that crashes is seen. */
std::vector<std::string> verdictLines (const std::string& program, const std::string& bundle, std::string& error);
/** The child's part: from the damage of that index on, "trying" and "verdict" lines. */
int printVerdicts (const std::string& bundle, size_t first);
/** Hashes of each 512-frame stretch of the renders at 44.1, 48 and 96 kHz in blocks of 1, 64,
    512 and 4096, of every setting and automation. */
std::vector<std::string> renderLines (Vst3Module&, AudioThread&, std::string& error);

/** The recorded component state of a setting, from the fixture's states file. */
std::vector<Steinberg::uint8> recordedState (const std::string& setting);
/** Lines of a fixture file (empty when missing). */
std::vector<std::string> recorded (const std::string& file);
/** Fails at the lines that differ from the fixture file's, naming the first few; lines
    recorded as crashed or undefined take any verdict if asked. */
::testing::AssertionResult matches (const std::string& file, const std::vector<std::string>& lines, bool anyVerdictWhereUndefined = false);

/** Writes every fixture file of the bundle into the folder. */
bool record (const std::string& program, const std::string& bundle, const std::string& folder, std::string& error);

/** The folder the fixture files are read from. */
std::string folder();
} // namespace Recorded
