#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/** Asks the vendor's version-check service, on a background thread, whether a
    newer version of the product exists, and reports back on the message thread.

    A fresh answer (less than 24 hours old, made for the running version) is
    taken from a small JSON cache file instead, so the service is asked at most
    once a day per product and version. Every failure ends silently with no
    update: nothing is logged and nothing is shown.

    Create and destroy it on the message thread. onResult, which may be empty,
    always runs asynchronously on the message thread, never inside the
    constructor, and never after the checker has been destroyed.
*/
class CalvenroVersionChecker : public juce::Thread
{
public:
    /** The vendor's server; the request goes to its "/api/check_version.php". */
    static constexpr const char* defaultEndpointBase = "https://calvenro.com";

    /** The longest answer read. A real one is well under a kilobyte; anything longer
        is a failed request, so a broken or hostile server cannot eat the host's memory.
    */
    static constexpr int maxAnswerBytes = 64 * 1024;

    /** Starts the check at once. endpointBase exists so that tests can talk to a
        local server; the plug-in always uses the default.
    */
    CalvenroVersionChecker (juce::String productName,
                            juce::String currentVersion,
                            std::function<void()> onResult,
                            juce::String endpointBase = defaultEndpointBase);

    /** Suppresses notifications still queued, cancels the request in flight and
        waits for the thread.
    */
    ~CalvenroVersionChecker() override;

    void run() override;

    /** What an answer of the service says. */
    struct Answer
    {
        bool updateAvailable = false;
        bool majorUpdate = false;
        juce::String availableVersion, changelog, downloadUrl;
    };

    /** Decides on the body of the service's answer, the one input a network attacker controls:
        nothing when it is longer than maxAnswerBytes or not a JSON object (the check then ends
        with no update and caches nothing), else the answer. Its download address is in URI
        form (see DownloadAddress::toUri), and empty when DownloadAddress::isWebPage refuses it.
    */
    static std::optional<Answer> decide (const void* body, size_t numBytes);

    /** The download page of the newer version; empty when there is none. */
    juce::String getDownloadUrl() const;

    /** True once the server (or a fresh cache) has said a newer version exists. */
    std::atomic<bool> updateAvailable { false };

private:
    const juce::String productName;
    const juce::String currentVersion;
    const std::function<void()> onResult;
    const juce::String endpointBase;

    std::atomic<bool> majorUpdate { false };
    juce::String availableVersion;
    juce::String changelog;
    juce::String downloadUrl;

    juce::CriticalSection resultLock;
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    std::shared_ptr<std::atomic<bool>> aliveFlag;

    juce::File getCacheFile() const;
    bool loadCache();
    void writeCache();
    void apply (const Answer& answer);
    void postResult();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalvenroVersionChecker)
};
