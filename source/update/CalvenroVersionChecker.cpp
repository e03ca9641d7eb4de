#include "update/CalvenroVersionChecker.h"

#include "common/FrameworkNumbers.h"
#include "common/Utf8Check.h"
#include "update/DownloadAddress.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <string>

namespace
{
constexpr int connectionTimeoutMs = 8000;
constexpr juce::uint64 cacheLifetimeMs = 24 * 60 * 60 * 1000;

// var::isObject() is true for arrays as well.
bool isJsonObject (const juce::var& json)
{
    return json.getDynamicObject() != nullptr;
}

// Reads the whole answer, or fails when it is longer than the checker accepts.
bool readAnswer (juce::WebInputStream& stream, juce::MemoryBlock& answer)
{
    // An announced length over the limit fails before a byte of the body is read.
    if (stream.getTotalLength() > CalvenroVersionChecker::maxAnswerBytes)
        return false;

    // One byte more than the limit is enough to tell an answer that is too long,
    // whatever length it announced or whether it announced one at all.
    juce::MemoryOutputStream received;
    received.writeFromInputStream (stream, CalvenroVersionChecker::maxAnswerBytes + 1);

    if (stream.isError() || received.getDataSize() > (size_t) CalvenroVersionChecker::maxAnswerBytes)
        return false; // broken off half-way, or too long

    answer = received.getMemoryBlock();
    return true;
}

int hexEscapeValue (const char* digits) noexcept
{
    int value = 0;

    for (int i = 0; i < 4; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) digits[i]);

        if (digit < 0)
            return -1;

        value = value * 16 + digit;
    }

    return value;
}

// "\ud83c\udfa7" escapes a character outside the Basic Multilingual Plane as two halves, as many
// servers' JSON writers and the framework's own (in the cache) write it. JUCE 7's reader decodes
// each half on its own into text that is no valid Unicode, JUCE 8's refuses a half without its
// partner: pairs are turned into UTF-8 here and text with a lone half is refused, so both
// frameworks read every answer the same.
std::optional<std::string> withSurrogatePairsDecoded (const char* text, size_t numBytes)
{
    std::string result;
    result.reserve (numBytes);

    for (size_t i = 0; i < numBytes; ++i)
    {
        if (text[i] != '\\' || i + 1 == numBytes)
        {
            result += text[i];
            continue;
        }

        const auto unit = text[i + 1] == 'u' && i + 6 <= numBytes ? hexEscapeValue (text + i + 2) : -1;

        if (unit < 0xd800 || unit > 0xdfff)
        {
            // The escaped character, a backslash among them, starts no escape of its own.
            result.append (text + i, 2);
            ++i;
            continue;
        }

        const auto low = unit < 0xdc00 && i + 12 <= numBytes && text[i + 6] == '\\' && text[i + 7] == 'u'
                             ? hexEscapeValue (text + i + 8)
                             : -1;

        if (low < 0xdc00 || low > 0xdfff)
            return std::nullopt;

        const auto codePoint = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
        result += (char) (0xf0 | (codePoint >> 18));
        result += (char) (0x80 | ((codePoint >> 12) & 0x3f));
        result += (char) (0x80 | ((codePoint >> 6) & 0x3f));
        result += (char) (0x80 | (codePoint & 0x3f));
        i += 11;
    }

    return result;
}

// JSON text parsed without the framework's reader going astray (found by fuzzing). JSON between
// systems is UTF-8: the framework's decoder trusts the lead bytes of anything else and reads past
// the end, and its JSON reader steps over a zero byte into what follows. Numbers too long for its
// integers overflow them, and after a '-' that ends the text it reads on past the end.
juce::var parseJson (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    if (const auto* zero = numBytes > 0 ? std::memchr (bytes, 0, numBytes) : nullptr)
        numBytes = (size_t) (static_cast<const char*> (zero) - bytes);

    if (! Utf8Check::isValid (bytes, numBytes))
        return {};

    const auto text = juce::String::createStringFromData (bytes, (int) numBytes);
    const auto decoded = withSurrogatePairsDecoded (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (! decoded.has_value() || FrameworkNumbers::holdsOverlongNumber (decoded->data(), decoded->size(), true))
        return {};

    const auto json = juce::String::fromUTF8 (decoded->data(), (int) decoded->size());

    if (json.trimEnd().endsWithChar ('-'))
        return {};

    return juce::JSON::parse (json);
}

// The service's answer and the cache file share their keys.
CalvenroVersionChecker::Answer answerFrom (const juce::var& json)
{
    if (! static_cast<bool> (json.getProperty ("hay_actualizacion", false)))
        return {};

    const auto text = [&json] (const char* key)
    { return json.getProperty (key, {}).toString(); };

    // The panel's own rule decides, so every address kept is one its click opens. An address
    // beyond ASCII is kept as its URI, which that rule accepts.
    auto url = DownloadAddress::toUri (text ("url_descarga"));

    if (! DownloadAddress::isWebPage (url))
        url = {};

    return { true,
             static_cast<bool> (json.getProperty ("es_mayor", false)),
             text ("version_disponible"),
             text ("changelog"),
             url };
}
} // namespace

CalvenroVersionChecker::CalvenroVersionChecker (juce::String product,
                                                juce::String version,
                                                std::function<void()> callback,
                                                juce::String endpoint)
    : juce::Thread ("CalvenroVersionChecker_" + product)
    , productName (std::move (product))
    , currentVersion (std::move (version))
    , onResult (std::move (callback))
    , endpointBase (std::move (endpoint))
    , aliveFlag (std::make_shared<std::atomic<bool>> (true))
{
    if (loadCache())
        postResult();
    else
        startThread (juce::Thread::Priority::background);
}

CalvenroVersionChecker::~CalvenroVersionChecker()
{
    aliveFlag->store (false);
    signalThreadShouldExit();

    {
        const juce::ScopedLock sl (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    // With its request cancelled, run() returns within about a second. We never use
    // stopThread's timeout: it kills the thread, which may then leave curl's or our own
    // locks held for good. Waiting on is safe, and bounded by the request's own timeouts.
    waitForThreadToExit (-1);
}

juce::String CalvenroVersionChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (resultLock);
    return downloadUrl;
}

void CalvenroVersionChecker::run()
{
    const auto url = juce::URL (endpointBase)
                         .getChildURL ("api/check_version.php")
                         .withParameter ("producto", productName)
                         .withParameter ("version_actual", currentVersion);

    juce::WebInputStream stream (url, false);
    stream.withConnectionTimeout (connectionTimeoutMs);

    {
        // Tested under the lock that the destructor takes after signalling the exit,
        // so the request is either never started or gets cancelled.
        const juce::ScopedLock sl (streamLock);

        if (threadShouldExit())
            return;

        activeStream = &stream;
    }

    // The curl back-end's connect() also returns true for a refused or timed-out
    // connection; only isError() tells.
    auto succeeded = stream.connect (nullptr) && ! stream.isError();
    juce::MemoryBlock body;

    if (succeeded && ! threadShouldExit())
        succeeded = readAnswer (stream, body);

    {
        const juce::ScopedLock sl (streamLock);
        activeStream = nullptr;
    }

    if (! succeeded || threadShouldExit())
        return;

    if (const auto answer = decide (body.getData(), body.getSize()))
    {
        apply (*answer);
        writeCache();
    }

    postResult();
}

std::optional<CalvenroVersionChecker::Answer> CalvenroVersionChecker::decide (const void* body, size_t numBytes)
{
    if (numBytes > (size_t) maxAnswerBytes)
        return std::nullopt;

    const auto json = parseJson (body, numBytes);

    if (! isJsonObject (json))
        return std::nullopt;

    return answerFrom (json);
}

juce::File CalvenroVersionChecker::getCacheFile() const
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // Without a per-user folder of its own there is nowhere safe to keep the cache (on
    // Linux without a home this would be "/.config"), so the check then runs uncached.
    if (appData.getFullPathName().isEmpty() || ! appData.isDirectory())
        return {};

    return appData.getChildFile ("Calvenro").getChildFile (productName + "_version_cache.json");
}

bool CalvenroVersionChecker::loadCache()
{
    const auto file = getCacheFile();

    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    juce::MemoryBlock contents;

    if (! file.loadFileAsData (contents))
        return false;

    const auto json = parseJson (contents.getData(), contents.getSize());

    if (! isJsonObject (json))
        return false;

    // Unsigned, so that a time stamp from the future (or none at all) counts as stale.
    const auto checkedAt = static_cast<juce::int64> (json.getProperty ("checkedAtMs", 0));
    const auto age = static_cast<juce::uint64> (juce::Time::currentTimeMillis()) - static_cast<juce::uint64> (checkedAt);

    if (age > cacheLifetimeMs)
        return false;

    if (json.getProperty ("checkedAgainstVersion", {}).toString() != currentVersion)
        return false;

    apply (answerFrom (json));
    return true;
}

void CalvenroVersionChecker::writeCache()
{
    const auto file = getCacheFile();

    // Whatever else stands where the cache file goes stays untouched: replacing a folder
    // with a file removes the folder's contents on some systems (seen under Wine).
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;

    file.getParentDirectory().createDirectory();

    // The last five keys are the answer's own, so the file reads back through answerFrom.
    auto* cache = new juce::DynamicObject();
    const juce::var cacheVar (cache);
    cache->setProperty ("checkedAtMs", juce::Time::currentTimeMillis());
    cache->setProperty ("checkedAgainstVersion", currentVersion);
    cache->setProperty ("hay_actualizacion", updateAvailable.load());
    cache->setProperty ("es_mayor", majorUpdate.load());

    {
        const juce::ScopedLock sl (resultLock);
        cache->setProperty ("version_disponible", availableVersion);
        cache->setProperty ("changelog", changelog);
        cache->setProperty ("url_descarga", downloadUrl);
    }

    // 8-bit UTF-8 without byte-order mark, CR LF line ends.
    file.replaceWithText (juce::JSON::toString (cacheVar), false, false, "\r\n");
}

void CalvenroVersionChecker::apply (const Answer& answer)
{
    {
        const juce::ScopedLock sl (resultLock);
        availableVersion = answer.availableVersion;
        changelog = answer.changelog;
        downloadUrl = answer.downloadUrl;
    }

    // The owner reads updateAvailable first, so it is written last.
    majorUpdate = answer.majorUpdate;
    updateAvailable = answer.updateAvailable;
}

void CalvenroVersionChecker::postResult()
{
    if (! onResult)
        return;

    // Always asynchronous, even from the constructor, so the owner has stored its
    // pointer to us before the callback runs.
    auto notify = [alive = aliveFlag, callback = onResult]
    {
        if (alive->load())
            callback();
    };

    juce::MessageManager::callAsync (std::move (notify));
}
