// What a host's scan of each bundle of this build costs, phase by phase: load, create, destroy,
// unload, through the format's own interface (the CLAP C API; the VST3 interfaces) and the
// platform's loader, with no framework in the host. Strict CLAP validators want a whole scan
// under 100 ms.
//
//   marlune_scan_benchmarks [--clap=FILE.clap] [--vst3=BUNDLE.vst3|MODULE] [benchmark options]
//
// The files default to this build's, or to MARLUNE_SCAN_CLAP and MARLUNE_SCAN_VST3 from the
// environment; the command line wins.
//
// Every iteration scans in a fresh process of this program, as a host's scanner process does,
// and that process times the phases itself (starting it is not counted). scan/<format>/cold is
// its first scan: neither the module nor the system libraries it pulls in are loaded yet and the
// framework inside starts from nothing. scan/<format>/warm is its second scan, after one that
// loaded and unloaded the module. Running every scan in a process of its own also keeps one
// format's module from changing what the other's scans meet.
//
// Each row reports one phase (cycle: all four) as wall time; cpu is the process's CPU seconds in
// that phase, the threads the plug-in starts included; stays_loaded the share of scans after
// which the loader kept the module mapped although it was closed.
#include "ScanCycle.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
enum class Phase
{
    load,
    create,
    destroy,
    unload,
    cycle
};

constexpr Phase phases[] = { Phase::load, Phase::create, Phase::destroy, Phase::unload, Phase::cycle };
constexpr const char* phaseNames[] = { "load", "create", "destroy", "unload", "cycle" };

// Processes per row: each costs its start and its scans' wall time, whichever phase is reported.
constexpr int scansPerRow = 30;

struct Target
{
    std::string format;
    std::string path;
};

double secondsOf (const ScanCycle::Times& times, Phase phase)
{
    switch (phase)
    {
        case Phase::load:
            return times.load;
        case Phase::create:
            return times.create;
        case Phase::destroy:
            return times.destroy;
        case Phase::unload:
            return times.unload;
        case Phase::cycle:
            return times.total();
    }
    return 0.0;
}

std::string shellQuoted (const std::string& text)
{
#if defined(_WIN32)
    return "\"" + text + "\"";
#else
    std::string result = "'";
    for (const auto c : text)
        result += c == '\'' ? std::string ("'\\''") : std::string (1, c);
    return result + "'";
#endif
}

std::string program; // this program, started again for every scan

/** The last of the given number of scans in a fresh process of this program. */
ScanCycle::Phases scanInFreshProcess (const Target& target, int scans)
{
    static std::mt19937_64 names { std::random_device {}() };
    const auto results = std::filesystem::temp_directory_path() / ("marlune-scan-" + std::to_string (names()) + ".txt");

    auto command = shellQuoted (program) + " --scan-in-child " + target.format + " " + shellQuoted (target.path) + " "
                   + std::to_string (scans) + " " + shellQuoted (results.u8string());
#if defined(_WIN32)
    command = "\"" + command + "\""; // cmd.exe strips the outer pair of quotes
#endif
    const auto status = std::system (command.c_str());

    ScanCycle::Phases scan;
    int stayedLoaded = 0;
    std::ifstream file (results);
    const bool read = static_cast<bool> (file >> scan.wall.load >> scan.wall.create >> scan.wall.destroy >> scan.wall.unload
                                         >> scan.cpu.load >> scan.cpu.create >> scan.cpu.destroy >> scan.cpu.unload >> stayedLoaded);
    file.close();
    std::filesystem::remove (results);

    if (status != 0 || ! read)
        throw std::runtime_error ("the scan in a fresh process failed (its message is above)");
    scan.stayedLoaded = stayedLoaded != 0;
    return scan;
}

void measure (benchmark::State& state, const Target& target, Phase phase, int scans)
{
    double cpu = 0.0;
    int keptLoaded = 0;
    for (auto _ : state)
    {
        try
        {
            const auto scan = scanInFreshProcess (target, scans);
            state.SetIterationTime (secondsOf (scan.wall, phase));
            cpu += secondsOf (scan.cpu, phase);
            keptLoaded += scan.stayedLoaded ? 1 : 0;
        }
        catch (const std::exception& error)
        {
            state.SkipWithError (error.what());
            return;
        }
    }
    state.counters["cpu"] = benchmark::Counter (cpu, benchmark::Counter::kAvgIterations);
    state.counters["stays_loaded"] = benchmark::Counter (keptLoaded, benchmark::Counter::kAvgIterations);
}

/** The child's side: the scans, the last one's phases into the file. */
int scanInChild (const std::string& format, const std::string& path, int scans, const std::string& results)
{
    const auto scan = format == "clap" ? ScanCycle::scanClap : format == "vst3" ? ScanCycle::scanVst3
                                                                                : nullptr;
    if (scan == nullptr || scans < 1)
    {
        std::cerr << "marlune_scan_benchmarks: --scan-in-child clap|vst3 PATH SCANS FILE\n";
        return 2;
    }

    try
    {
        ScanCycle::Phases last;
        for (int i = 0; i < scans; ++i)
            last = scan (path);

        std::ofstream file (std::filesystem::u8path (results));
        file.precision (9);
        for (const auto* times : { &last.wall, &last.cpu })
            file << times->load << ' ' << times->create << ' ' << times->destroy << ' ' << times->unload << ' ';
        file << (last.stayedLoaded ? 1 : 0) << '\n';
        return file ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "marlune_scan_benchmarks: " << error.what() << '\n';
        return 1;
    }
}

std::string fromEnvironment (const char* name, const char* fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != '\0' ? value : fallback;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 6 && std::string (argv[1]) == "--scan-in-child")
        return scanInChild (argv[2], argv[3], std::atoi (argv[4]), argv[5]);

    program = argv[0];

#if defined(MARLUNE_CLAP_FILE)
    auto clap = fromEnvironment ("MARLUNE_SCAN_CLAP", MARLUNE_CLAP_FILE);
#else
    auto clap = fromEnvironment ("MARLUNE_SCAN_CLAP", "");
#endif
#if defined(MARLUNE_VST3_BUNDLE)
    auto vst3 = fromEnvironment ("MARLUNE_SCAN_VST3", MARLUNE_VST3_BUNDLE);
#else
    auto vst3 = fromEnvironment ("MARLUNE_SCAN_VST3", "");
#endif

    // Our options out of the way before the library reads its own.
    std::vector<char*> remaining { argv[0] };
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        if (argument.rfind ("--clap=", 0) == 0)
            clap = argument.substr (7);
        else if (argument.rfind ("--vst3=", 0) == 0)
            vst3 = argument.substr (7);
        else
            remaining.push_back (argv[i]);
    }
    int remainingCount = (int) remaining.size();
    benchmark::Initialize (&remainingCount, remaining.data());
    if (benchmark::ReportUnrecognizedArguments (remainingCount, remaining.data()))
        return 1;

    std::vector<Target> targets;
    if (! clap.empty())
        targets.push_back ({ "clap", clap });
    if (! vst3.empty())
        targets.push_back ({ "vst3", vst3 });

    for (const auto& target : targets)
        for (const int scans : { 1, 2 })
            for (size_t i = 0; i < std::size (phases); ++i)
            {
                const auto name = "scan/" + target.format + (scans == 1 ? "/cold/" : "/warm/") + phaseNames[i];
                benchmark::RegisterBenchmark (name.c_str(), measure, target, phases[i], scans)
                    ->UseManualTime()
                    ->Unit (benchmark::kMillisecond)
                    ->Iterations (scansPerRow);
            }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
