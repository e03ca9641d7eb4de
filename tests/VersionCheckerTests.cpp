/*
 * Runs the update checker against a local test server and a temporary home folder, and looks at
 * what its owner can see: the callbacks, the published result and the cache file. A checker that
 * finds a fresh cache answers without starting its thread; otherwise the thread asks the server.
 * Either way the callback comes through the message loop, so a test must pump messages before it
 * counts, which finish() does once the thread has ended. The table at the end needs none of this
 * and hands bodies straight to the function that judges them.
 */
#include <gtest/gtest.h>

#include "ProcessMemory.h"
#include "Sanitized.h"
#include "TemporaryHome.h"
#include "TestServer.h"
#include "update/CalvenroVersionChecker.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <iostream>
#include <optional>

namespace
{
const juce::String product = "Qyx";
const juce::String version = "1.0.0";
// Spells out product and version again, so a change to either constant has to be made here as
// well.
const juce::String expectedRequestLine = "GET /api/check_version.php?producto=Qyx&version_actual=1.0.0 HTTP/1.1";
// The address that cacheText() puts in the cache. Results are compared with it when the cache
// should have answered, and with serverDownloadUrl when the server should have.
const juce::String cachedDownloadUrl = "https://calvenro.com/descargas/desde-cache";
// 24 * 60 * 60 * 1000, the age up to which a cache counts as fresh.
constexpr juce::int64 dayMs = 86400000;

// Generous: the checker's thread runs at idle priority on a busy machine.
constexpr int patienceMs = 30000;

// Wine's WinINet neither applies the receive timeout nor lets another thread cancel a
// blocked request, so a server that never answers holds the request there for good.
bool underWine()
{
#if JUCE_WINDOWS
    // Wine's ntdll exports this function and the one in Windows does not, which is the usual way
    // to tell them apart.
    juce::DynamicLibrary ntdll ("ntdll.dll");
    return ntdll.getFunction ("wine_get_version") != nullptr;
#else
    return false;
#endif
}

constexpr auto wineCannotCancel = "Wine's WinINet cannot time out or cancel a request the server never answers";

// Works for any case type with a name member. GoogleTest takes only letters, digits and
// underscores in these names and wants them unique within a suite, which is why the tables using
// it have names without spaces.
template <typename Case>
std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

//==============================================================================
struct Result
{
    // The defaults describe "no update", so an empty {} in the tables below means just that.
    bool update = false;
    bool major = false;
    juce::String availableVersion, changelog, downloadUrl;
};

/** Checks the cache file byte by byte and key by key. */
void expectCacheFile (const juce::File& file, const Result& expected, juce::int64 writtenFrom, juce::int64 writtenTo)
{
    // An ASSERT in here leaves only this function. The calling test runs on, although it is marked
    // as failed.
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock raw;
    ASSERT_TRUE (file.loadFileAsData (raw));
    const auto* bytes = static_cast<const char*> (raw.getData());
    const auto size = raw.getSize();

    ASSERT_GT (size, 0u);
    EXPECT_EQ (bytes[0], '{') << "no byte-order mark, the object starts at once";

    int lineEnds = 0;
    // Looks at every line end from both sides: an LF needs a CR before it, and a CR needs an LF
    // after it.
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] == '\n')
        {
            EXPECT_TRUE (i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
            ++lineEnds;
        }
        else if (bytes[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < size && bytes[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // Seven keys on lines of their own make at least eight line ends: one after the opening brace
    // and one after each key.
    EXPECT_GE (lineEnds, 8) << "one key per line";

    const auto json = juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) size));
    ASSERT_TRUE (json.isObject());

    const auto& properties = json.getDynamicObject()->getProperties();
    const char* keys[] = { "checkedAtMs", "checkedAgainstVersion", "hay_actualizacion", "es_mayor", "version_disponible", "changelog", "url_descarga" };
    // The number is checked before the loop below goes through the names by position. The order of
    // the keys is thus part of what is checked.
    ASSERT_EQ (properties.size(), 7);

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (properties.getName (i).toString(), juce::String (keys[i])) << "key " << i;

    const auto& checkedAt = properties["checkedAtMs"];
    // Milliseconds since 1970 don't fit 32 bits, so the reader normally gives an int64. What
    // matters is that the stamp is a whole number and neither text nor a fraction.
    EXPECT_TRUE (checkedAt.isInt() || checkedAt.isInt64());
    // The stamp must lie between two clock readings the caller took around the check, both ends
    // included.
    EXPECT_GE ((juce::int64) checkedAt, writtenFrom);
    EXPECT_LE ((juce::int64) checkedAt, writtenTo);

    EXPECT_TRUE (properties["checkedAgainstVersion"].isString());
    EXPECT_EQ (properties["checkedAgainstVersion"].toString(), version);
    EXPECT_TRUE (properties["hay_actualizacion"].isBool());
    EXPECT_EQ ((bool) properties["hay_actualizacion"], expected.update);
    EXPECT_TRUE (properties["es_mayor"].isBool());
    EXPECT_EQ ((bool) properties["es_mayor"], expected.major);
    EXPECT_EQ (properties["version_disponible"].toString(), expected.availableVersion);
    EXPECT_EQ (properties["changelog"].toString(), expected.changelog);
    EXPECT_EQ (properties["url_descarga"].toString(), expected.downloadUrl);
}

juce::String cacheText (juce::int64 checkedAtMs, const juce::String& checkedAgainst, bool update)
{
    return TemporaryHome::cacheText (checkedAtMs, checkedAgainst, update, cachedDownloadUrl);
}

//==============================================================================
/** Each test runs in a home folder of its own. */
class VersionCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before anything that asks for a path, so that the cache file below is looked up
        // inside the temporary home.
        temporaryHome.emplace();
        ASSERT_TRUE (temporaryHome->isReady());
        home = temporaryHome->getFolder();
        cacheFile = TemporaryHome::getCacheFile();
    }

    void TearDown() override
    {
        // The checker goes first, while the temporary home still stands. Its thread may be about
        // to write the cache, and must not do so once the home is gone.
        checker.reset();
        temporaryHome.reset();
    }

    void start (const juce::String& baseUrl)
    {
        // Counts in a plain int. That is enough because the callback runs while the test itself
        // pumps messages, on the same thread that reads the count.
        auto countCallback = [this]
        { ++callbacks; };
        // The new checker is built before the old one is released, so a second start() has both
        // alive for a moment. Tests that need the old one gone call checker.reset() themselves.
        checker = std::make_unique<CalvenroVersionChecker> (product, version, countCallback, baseUrl);
    }

    void writeCache (const juce::String& text) { ASSERT_TRUE (TemporaryHome::writeCache (text)); }

    /** Waits for the thread to end, then delivers whatever it posted. */
    void finish()
    {
        // A failure here returns only from finish(), so the test goes on to its own checks.
        ASSERT_TRUE (checker->waitForThreadToExit (patienceMs));
        // Keeps pumping for a fixed time instead of stopping at the first callback, so a second,
        // unwanted one is counted too.
        MessagePump::runFor (200);
    }

    // Declared before the checker, so that even without TearDown the checker would be destroyed
    // first.
    std::optional<TemporaryHome> temporaryHome;
    juce::File home, cacheFile;
    int callbacks = 0;
    std::unique_ptr<CalvenroVersionChecker> checker;
};

//==============================================================================
struct ResponseCase
{
    const char* name;
    std::optional<Reply> reply; // none: the port refuses connections
    // Any reply that arrives whole brings a callback, even an error page, while a server that
    // stalls or refuses brings none.
    bool notified;
    // Stricter than notified: an error page, an array or an empty body is reported to the owner
    // but leaves no cache, so the next checker asks again.
    bool cached;
    Result result;
};

// The expected result is what must reach both the owner and the cache. An address that is no web
// page is blanked in both, while the update itself still counts.
const ResponseCase responseCases[] = {
    { "Update", Reply::update, true, true, { true, true, "1.1.0", "Nuevo modo\nmono", serverDownloadUrl } },
    { "NoUpdateIgnoresOtherKeys", Reply::noUpdateWithDetails, true, true, {} },
    { "OnlyTheUpdateFlag", Reply::onlyUpdateFlag, true, true, { true, false, {}, {}, {} } },
    { "DownloadAddressThatIsNoWebPage", Reply::unsafeDownloadUrl, true, true, { true, false, "1.0.1", {}, {} } },
    { "HtmlErrorPage", Reply::htmlError500, true, false, {} },
    { "JsonArray", Reply::jsonArray, true, false, {} },
    { "EmptyBody", Reply::emptyBody, true, false, {} },
    { "ServerNeverAnswers", Reply::acceptAndStall, false, false, {} },
    { "ConnectionRefused", std::nullopt, false, false, {} },
};

// GoogleTest finds this through the argument's namespace, so it has to stay next to the type.
// Without it, a failing case would be printed as raw bytes.
void PrintTo (const ResponseCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a Test, so only the parameter interface is added. TestWithParam would
// bring in a second Test base.
class VersionCheckerResponse : public VersionCheckerTest
    , public ::testing::WithParamInterface<ResponseCase>
{
};
} // namespace

//==============================================================================
TEST_P (VersionCheckerResponse, OwnerAndCacheSeeTheAnswer)
{
    const auto& c = GetParam();
    // An empty reply never equals a value, so the refused case isn't skipped by this.
    if (c.reply == Reply::acceptAndStall && underWine())
        GTEST_SKIP() << wineCannotCancel;

    // Stays empty for the refused case, which must have nothing listening at all.
    std::optional<TestServer> server;

    if (c.reply.has_value())
        server.emplace (*c.reply);

    // Read before the checker exists, and again once its thread has ended, so the stamp in the
    // cache must fall between the two.
    const auto before = juce::Time::currentTimeMillis();
    start (server.has_value() ? server->getBaseUrl() : refusedBaseUrl());
    EXPECT_EQ (checker->getThreadName(), "CalvenroVersionChecker_Qyx");
    finish();
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_EQ (callbacks, c.notified ? 1 : 0);
    EXPECT_EQ (checker->updateAvailable.load(), c.result.update);
    EXPECT_EQ (checker->getDownloadUrl(), c.result.downloadUrl);

    if (server.has_value())
    {
        // Exactly one: neither a bad answer nor a stalled one may lead to a second try.
        EXPECT_EQ (server->getRequests(), 1);
        EXPECT_EQ (server->getRequestLine(), expectedRequestLine);
    }

    if (c.cached)
        expectCacheFile (cacheFile, c.result, before, after);
    else
        EXPECT_FALSE (cacheFile.exists());
}

INSTANTIATE_TEST_SUITE_P (Replies,
                          VersionCheckerResponse,
                          ::testing::ValuesIn (responseCases),
                          caseName<ResponseCase>);

//==============================================================================
namespace
{
struct AnswerSizeCase
{
    const char* name;
    Reply reply;
    // A refused answer gives no callback either, unlike the error page in the table above, which
    // was at least received whole.
    bool accepted; // the update reaches the owner and the cache
};

const AnswerSizeCase answerSizeCases[] = {
    { "ExactlyTheLimit", Reply::updatePaddedToTheLimit, true },
    { "OneByteOverTheLimit", Reply::updatePaddedOneByteOver, false },
    { "AnnouncedOverTheLimit", Reply::announcedOverTheLimit, false },
    { "LongerThanAnnounced", Reply::longerThanAnnounced, true }, // the announced body is the answer
    { "EndlessWithoutLength", Reply::endlessWithoutLength, false },
};

void PrintTo (const AnswerSizeCase& c, std::ostream* os) { *os << c.name; }

class VersionCheckerAnswerSize : public VersionCheckerTest
    , public ::testing::WithParamInterface<AnswerSizeCase>
{
};

constexpr juce::int64 mebibyte = 1 << 20;
} // namespace

TEST_P (VersionCheckerAnswerSize, LongAnswersFailWithoutEatingMemory)
{
    const auto& c = GetParam();
    TestServer server (c.reply);

    const auto before = juce::Time::currentTimeMillis();
    // Measured with the server already up, so its start doesn't count as growth. What it uses
    // while sending does, because it runs in the same process.
    const auto residentBefore = ProcessMemory::residentBytes();
    auto residentPeak = residentBefore;
    start (server.getBaseUrl());

    // Sampled while the answer comes in: a reader without a limit grows by hundreds of megabytes.
    for (const auto end = juce::Time::getMillisecondCounter() + patienceMs;
         checker->isThreadRunning() && juce::Time::getMillisecondCounter() < end;)
    {
        // The loop ends with the thread or when patience runs out, and in the second case finish()
        // reports the failure.
        residentPeak = std::max (residentPeak, ProcessMemory::residentBytes());
        juce::Thread::sleep (1);
    }

    finish();
    const auto after = juce::Time::currentTimeMillis();
    // Cannot be negative, since the peak starts out at the first reading.
    const auto growth = residentPeak - residentBefore;
    std::cout << "[ measured ] " << c.name << ": resident memory grew by " << growth / 1024 << " KiB, server sent "
              << server.getBodyBytesSent() / 1024 << " KiB of body" << std::endl;

#if ! defined(MARLUNE_TESTS_SANITIZED)
    // A sanitizer's allocator keeps freed blocks aside for a while, so resident memory there
    // grows with everything allocated and freed; the server's count below still holds.
    EXPECT_LT (growth, 32 * mebibyte);
#endif
    // Waited for before the byte count is read, since the server may still be busy sending when
    // the checker's thread has already ended.
    EXPECT_TRUE (MessagePump::until ([&server]
                                     { return server.getRequestsServed() == 1; },
                                     patienceMs))
        << "the client hangs up instead of reading on";
    // Sent is not the same as read: socket buffers take in data the checker never looks at. The
    // bound therefore leaves plenty of room.
    EXPECT_LT (server.getBodyBytesSent(), 32 * mebibyte) << "nothing more is downloaded";

    if (c.reply == Reply::announcedOverTheLimit)
        EXPECT_TRUE (server.clientHungUpBeforeTheBody()) << "rejected on the announced length alone";

    EXPECT_EQ (server.getRequests(), 1);
    EXPECT_EQ (callbacks, c.accepted ? 1 : 0);
    EXPECT_EQ (checker->updateAvailable.load(), c.accepted);

    if (c.accepted)
        expectCacheFile (cacheFile, { true, true, "1.1.0", "Nuevo modo\nmono", serverDownloadUrl }, before, after);
    else
        EXPECT_FALSE (cacheFile.exists());
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          VersionCheckerAnswerSize,
                          ::testing::ValuesIn (answerSizeCases),
                          caseName<AnswerSizeCase>);

//==============================================================================
namespace
{
struct FreshnessCase
{
    const char* name;
    std::optional<juce::int64> ageMs; // none: use rawText
    // Used only together with ageMs, as are the two fields' rows; a case with raw text leaves it
    // null.
    const char* checkedAgainst;
    const char* rawText;
    // True means no request and the cached address; false means one request, the server's address
    // and a rewritten cache.
    bool fresh;
};

// The limit itself still counts as fresh, and one millisecond more does not. A negative age puts
// the stamp in the future, which must not keep a cache alive until the clock catches up.
const FreshnessCase freshnessCases[] = {
    { "OneMinuteShortOfADay", dayMs - 60000, "1.0.0", nullptr, true },
    { "ExactlyADay", dayMs, "1.0.0", nullptr, true },
    { "OneMillisecondOverADay", dayMs + 1, "1.0.0", nullptr, false },
    { "StampInTheFuture", -60000, "1.0.0", nullptr, false },
    { "OtherVersion", 1000, "0.9.0", nullptr, false },
    { "NoTimeStamp", std::nullopt, nullptr, R"({"checkedAgainstVersion": "1.0.0", "hay_actualizacion": true, "url_descarga": "https://calvenro.com/descargas/desde-cache"})", false },
    { "CorruptText", std::nullopt, nullptr, R"({"checkedAtMs": 17, "checkedAgainst)", false },
    { "JsonArray", std::nullopt, nullptr, "[1, 2, 3]", false },
};

void PrintTo (const FreshnessCase& c, std::ostream* os) { *os << c.name; }

class VersionCheckerCache : public VersionCheckerTest
    , public ::testing::WithParamInterface<FreshnessCase>
{
};
} // namespace

TEST_P (VersionCheckerCache, FreshCacheSparesTheRequest)
{
    const auto& c = GetParam();
    // Held by pointer because each attempt needs a new server, whose counts start at zero.
    std::unique_ptr<TestServer> server;
    juce::String written;

    // The boundary case only counts when the checker reads the clock in the very
    // millisecond the stamp was made for; the file is written ahead, the checker
    // started as that millisecond begins, and the whole tried again if it ran over.
    const auto onBoundary = c.ageMs == dayMs;

    for (int attempt = 0;; ++attempt)
    {
        ASSERT_LT (attempt, 100) << "the checker never started within one millisecond";
        // Removes the checker of the last attempt before its server is replaced. No messages are
        // pumped inside this loop, so no callback from a failed attempt gets counted.
        checker.reset();
        server = std::make_unique<TestServer> (Reply::update);

        // Five milliseconds ahead, to leave time for writing the file before the chosen moment
        // comes.
        const auto checkAt = juce::Time::currentTimeMillis() + 5;
        written = c.ageMs.has_value() ? cacheText (checkAt - *c.ageMs, c.checkedAgainst, true) : juce::String (c.rawText);
        // Written anew on every attempt, as the checker of the last one may have replaced the file
        // with the server's answer.
        writeCache (written);

        // Spins instead of sleeping, because a sleep could easily wake up after the millisecond
        // has passed.
        while (juce::Time::currentTimeMillis() < checkAt)
        {
        }

        start (server->getBaseUrl());

        // If the clock still shows checkAt after the constructor, every reading inside it showed
        // the same value, so the age was exactly one day.
        if (! onBoundary || juce::Time::currentTimeMillis() == checkAt)
            break;
    }

    const auto constructedAt = juce::Time::currentTimeMillis();
    EXPECT_EQ (callbacks, 0) << "never called back inside the constructor";

    if (c.fresh)
    {
        // A fresh cache is judged inside the constructor, so no thread is started.
        EXPECT_FALSE (checker->isThreadRunning());
        EXPECT_TRUE (MessagePump::until ([this]
                                         { return callbacks > 0; },
                                         patienceMs));
        // Goes on pumping after the first callback to catch a second one.
        MessagePump::runFor (200);

        EXPECT_EQ (callbacks, 1);
        EXPECT_TRUE (checker->updateAvailable.load());
        EXPECT_EQ (checker->getDownloadUrl(), cachedDownloadUrl);
        // Counts connections and not requests, so even one that was opened and left unused would
        // fail.
        EXPECT_EQ (server->getConnections(), 0);
        EXPECT_EQ (cacheFile.loadFileAsString(), written) << "a cache hit leaves the file alone";
    }
    else
    {
        finish();
        EXPECT_EQ (callbacks, 1);
        EXPECT_EQ (server->getRequests(), 1);
        EXPECT_EQ (checker->getDownloadUrl(), serverDownloadUrl);
        expectCacheFile (cacheFile, { true, true, "1.1.0", "Nuevo modo\nmono", serverDownloadUrl }, constructedAt, juce::Time::currentTimeMillis());
    }
}

INSTANTIATE_TEST_SUITE_P (Ages,
                          VersionCheckerCache,
                          ::testing::ValuesIn (freshnessCases),
                          caseName<FreshnessCase>);

TEST_F (VersionCheckerTest, CachedNoUpdateSparesTheRequestAndShowsNoNotice)
{
    TestServer server (Reply::update);
    // One hour old, well within the day.
    writeCache (cacheText (juce::Time::currentTimeMillis() - 3600000, version, false));
    start (server.getBaseUrl());

    EXPECT_FALSE (checker->isThreadRunning());
    // The owner hears back even when there is nothing new, here from the cache.
    EXPECT_TRUE (MessagePump::until ([this]
                                     { return callbacks > 0; },
                                     patienceMs));
    EXPECT_FALSE (checker->updateAvailable.load());
    // Empty although cacheText() was given an address, since there is no update to download.
    EXPECT_EQ (checker->getDownloadUrl(), juce::String());
    MessagePump::runFor (200);
    EXPECT_EQ (server.getConnections(), 0);
}

// A fresh cache with one byte that is no UTF-8 is a damaged file, not an answer with a blank address.
TEST_F (VersionCheckerTest, CacheThatIsNoUtf8IsAskedAgain)
{
    TestServer server (Reply::update);
    const auto text = cacheText (juce::Time::currentTimeMillis() - 60000, version, true).toStdString();
    auto damaged = text;
    // FF occurs nowhere in UTF-8. Put in the middle of the address, it leaves the JSON around it
    // whole, so only a check of the bytes can tell.
    damaged.insert (damaged.find ("desde-cache"), "\xff");
    ASSERT_NE (damaged, text);
    // Nothing has been written yet in this home, so the folder has to be made first. The file is
    // then written as raw bytes, since the text given to writeCache() could not carry the bad one.
    ASSERT_TRUE (cacheFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (cacheFile.replaceWithData (damaged.data(), damaged.size()));

    start (server.getBaseUrl());
    finish();
    EXPECT_EQ (server.getRequests(), 1);
    EXPECT_EQ (checker->getDownloadUrl(), serverDownloadUrl);
}

// The cache is written by the framework's JSON writer, which escapes such characters as two halves.
// The address holds them only as escapes by the time it is cached, so the texts carry them through.
TEST_F (VersionCheckerTest, CharactersBeyondTheFirstPlaneSurviveTheCache)
{
    // The same four bytes as in the texts below, F0 9F 8E A7, as percent escapes. They stand for
    // U+1F3A7, which JSON escapes as the halves D83C and DFA7.
    const auto expectedUrl = juce::String ("https://calvenro.com/%F0%9F%8E%A7-%F0%9F%8E%A7");
    const auto expectedVersion = juce::String::fromUTF8 ("1.1.0 \xf0\x9f\x8e\xa7");
    const auto expectedChangelog = juce::String::fromUTF8 ("\xf0\x9f\x8e\xa7-\xf0\x9f\x8e\xa7");
    TestServer server (Reply::updateBeyondTheFirstPlane);

    start (server.getBaseUrl());
    finish();
    EXPECT_TRUE (checker->updateAvailable.load());
    EXPECT_EQ (checker->getDownloadUrl(), expectedUrl);
    ASSERT_TRUE (cacheFile.existsAsFile());

    // Read back the way the checker reads its cache.
    juce::MemoryBlock cached;
    ASSERT_TRUE (cacheFile.loadFileAsData (cached));
    // Compares the texts as well as the address, because only they still hold the character itself
    // and would show a pair that was broken on the way.
    const auto reread = CalvenroVersionChecker::decide (cached.getData(), cached.getSize());
    ASSERT_TRUE (reread.has_value());
    EXPECT_EQ (reread->availableVersion, expectedVersion);
    EXPECT_EQ (reread->changelog, expectedChangelog);
    EXPECT_EQ (reread->downloadUrl, expectedUrl);

    // Built on the cache the first checker wrote. The address must come out the same, and the
    // request count must stay at one.
    start (server.getBaseUrl());
    EXPECT_FALSE (checker->isThreadRunning()) << "answered from the cache";
    EXPECT_TRUE (checker->updateAvailable.load());
    EXPECT_EQ (checker->getDownloadUrl(), expectedUrl);
    EXPECT_EQ (server.getRequests(), 1);
}

TEST_F (VersionCheckerTest, CacheFolderInTheWayStillNotifies)
{
    TestServer server (Reply::update);
    const auto inside = cacheFile.getChildFile ("keep.txt");
    // A folder with a file in it now stands where the cache file belongs, so it can't simply be
    // replaced by a file.
    ASSERT_TRUE (cacheFile.createDirectory());
    ASSERT_TRUE (inside.replaceWithText ("keep"));
    start (server.getBaseUrl());
    finish();

    EXPECT_EQ (server.getRequests(), 1);
    EXPECT_EQ (callbacks, 1);
    EXPECT_TRUE (checker->updateAvailable.load());
    // Shows that the folder wasn't cleared away to make room for the cache.
    EXPECT_EQ (inside.loadFileAsString(), "keep");
}

TEST_F (VersionCheckerTest, WithoutAnApplicationDataFolderNothingIsWritten)
{
    if (! TemporaryHome::controlsApplicationDataFolder())
        GTEST_SKIP() << "the application-data folder comes from the user's profile here";
    // Takes away the application-data folder itself, not just the cache inside it. The checker
    // must neither recreate it nor write elsewhere in the home, which the last two checks confirm.
    ASSERT_TRUE (home.getChildFile (".config").deleteRecursively());
    TestServer server (Reply::update);
    start (server.getBaseUrl());
    finish();

    EXPECT_EQ (callbacks, 1);
    EXPECT_TRUE (checker->updateAvailable.load());
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (home.getChildFile (".config").exists());
}

//==============================================================================
TEST_F (VersionCheckerTest, DestroyingDuringTheRequestCancelsIt)
{
    if (underWine())
        GTEST_SKIP() << wineCannotCancel;

    TestServer server (Reply::acceptAndStall);
    start (server.getBaseUrl());
    // Makes sure the request has reached the server, so that the destructor really meets one in
    // flight.
    ASSERT_TRUE (server.waitForRequests (1, patienceMs));

    const auto startedAt = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    const auto destroyMs = juce::Time::getMillisecondCounterHiRes() - startedAt;

    std::cout << "[ measured ] destructor with a request in flight: " << destroyMs << " ms" << std::endl;
    // Puts the figure in GoogleTest's report, where it can be read without searching the output.
    RecordProperty ("destructorMs", juce::String (destroyMs, 1).toStdString());
    EXPECT_LT (destroyMs, 2000.0);
    // Checked from the server's end, since a destructor could also return quickly and leave the
    // connection open.
    EXPECT_TRUE (server.stalledConnectionClosedByPeer (2000)) << "the request is dropped, not left hanging";

    MessagePump::runFor (300);
    EXPECT_EQ (callbacks, 0);
    EXPECT_FALSE (cacheFile.exists());
}

TEST_F (VersionCheckerTest, DestroyingAtOnceSendsNoRequest)
{
    TestServer server (Reply::update);
    start (server.getBaseUrl());
    // Follows the constructor directly, so the checker is told to stop before its thread gets as
    // far as connecting.
    checker.reset();

    // Half a second for a late request or callback to turn up, were there one.
    MessagePump::runFor (500);
    EXPECT_EQ (callbacks, 0);
    EXPECT_EQ (server.getConnections(), 0);
    EXPECT_FALSE (cacheFile.exists());
}

TEST_F (VersionCheckerTest, NotificationQueuedBeforeDestructionIsDropped)
{
    {
        SCOPED_TRACE ("answered from the cache");
        writeCache (cacheText (juce::Time::currentTimeMillis() - 1000, version, true));
        // The address plays no part, because the fresh cache answers first.
        start ("http://127.0.0.1:9");
        // No messages have been pumped since the constructor, so its notification is still waiting
        // when the checker goes. Delivering it now would call into a destroyed object.
        checker.reset();
        MessagePump::runFor (200);
        EXPECT_EQ (callbacks, 0);
    }
    {
        SCOPED_TRACE ("answered by the server");
        // Without this the cache would answer again and the thread would not run.
        ASSERT_TRUE (cacheFile.deleteFile());
        TestServer server (Reply::update);
        start (server.getBaseUrl());
        // Once the thread has ended, whatever it posted is in the queue, but none of it has been
        // delivered yet.
        ASSERT_TRUE (checker->waitForThreadToExit (patienceMs));
        EXPECT_EQ (server.getRequests(), 1);
        checker.reset();
        MessagePump::runFor (200);
        EXPECT_EQ (callbacks, 0);
    }
}

TEST_F (VersionCheckerTest, EmptyCallbackStillUsesTheCache)
{
    TestServer server (Reply::update);

    {
        SCOPED_TRACE ("no cache yet: asks and writes it");
        const auto before = juce::Time::currentTimeMillis();
        // Built directly, since start() passes a counting callback. The nullptr becomes an empty
        // std::function.
        checker = std::make_unique<CalvenroVersionChecker> (product, version, nullptr, server.getBaseUrl());
        ASSERT_TRUE (checker->waitForThreadToExit (patienceMs));
        EXPECT_NO_THROW (MessagePump::runFor (200)); // calling an empty std::function would throw here
        EXPECT_EQ (server.getRequests(), 1);
        EXPECT_TRUE (checker->updateAvailable.load());
        expectCacheFile (cacheFile, { true, true, "1.1.0", "Nuevo modo\nmono", serverDownloadUrl }, before, juce::Time::currentTimeMillis());
    }
    {
        SCOPED_TRACE ("fresh cache: answers from it");
        // Takes over from the first checker, whose cache it must use even though there is nobody
        // to notify.
        checker = std::make_unique<CalvenroVersionChecker> (product, version, nullptr, server.getBaseUrl());
        EXPECT_FALSE (checker->isThreadRunning());
        EXPECT_TRUE (checker->updateAvailable.load());
        EXPECT_EQ (checker->getDownloadUrl(), serverDownloadUrl);
        EXPECT_NO_THROW (MessagePump::runFor (200));
        EXPECT_EQ (server.getRequests(), 1);
    }
}

//==============================================================================
namespace
{
struct BodyCase
{
    // Shown only in failure messages, so unlike the names of the parameterised cases it may hold
    // spaces.
    const char* name;
    // Keeps its length, so a body may hold a zero byte with text after it.
    std::string body;
    bool decided; // false: no answer at all, nothing cached
    bool update;
    // An empty address next to update = true means that the address was refused but the update
    // still stands.
    const char* downloadUrl;
    const char* changelog = "";
};

// Complete JSON followed by as many spaces as the limit allows bytes in all. The content is fine,
// so only the length can lead to its refusal. It must stay above the table, which copies it during
// start-up.
const std::string overTheLimit = R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a"})"
                                 + std::string ((size_t) CalvenroVersionChecker::maxAnswerBytes, ' ');

const BodyCase bodyCases[] = {
    { "update", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a"})", true, true, "https://calvenro.com/a" },
    { "no update drops the address", R"({"hay_actualizacion": false, "url_descarga": "https://calvenro.com/a"})", true, false, "" },
    { "capitals in the scheme", R"({"hay_actualizacion": true, "url_descarga": "HTTP://calvenro.com/a"})", true, true, "HTTP://calvenro.com/a" },
    { "local program", R"({"hay_actualizacion": true, "url_descarga": "C:\\Windows\\System32\\calc.exe"})", true, true, "" },
    { "file address", R"({"hay_actualizacion": true, "url_descarga": "file:///etc/passwd"})", true, true, "" },
    { "script address", R"j({"hay_actualizacion": true, "url_descarga": "javascript:alert(1)"})j", true, true, "" },
    { "scheme without a host", R"({"hay_actualizacion": true, "url_descarga": "https://"})", true, true, "" },
    { "address that is no string", R"({"hay_actualizacion": true, "url_descarga": ["https://calvenro.com/a"]})", true, true, "" },
    { "JSON array", R"([{"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a"}])", false, false, "" },
    { "HTML page", "<html><body>500</body></html>", false, false, "" },
    { "empty", "", false, false, "" },
    { "over the limit", overTheLimit, false, false, "" },
    // Found by fuzzing: numbers that overflow the framework's JSON reader.
    { "exponent of many digits", R"({"hn": 0000000555555555555555555555555555555555001241068880e555001241068880esx"})", false, false, "" },
    { "integer of twenty digits", R"({"hay_actualizacion": 12345678901234567890, "url_descarga": "https://calvenro.com/a"})", false, false, "" },
    { "text after a zero byte", std::string (R"({"hay_actualizacion": true, "x": -)") + '\0' + "1e0123456789012}", false, false, "" },
    { "minus at the end", R"({"hay_actualizacion": true, "x": - )", false, false, "" },
    // An address beyond ASCII is kept as its URI; one the panel would not open is dropped.
    { "address beyond ASCII", "{\"hay_actualizacion\": true, \"url_descarga\": \"https://calvenro.com/descargas/versi\xc3\xb3n\"}", true, true, "https://calvenro.com/descargas/versi%C3%B3n" },
    { "address with a space", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a b"})", true, true, "" },
    // Surrogate escapes: a pair is the character it stands for; a half alone is no text at all.
    { "lone high surrogate", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ud800"})", false, false, "" },
    { "lone low surrogate", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ude00"})", false, false, "" },
    { "high surrogate at the end of the text", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ud83d)", false, false, "" },
    { "high surrogate before another escape", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ud83d\u0041"})", false, false, "" },
    { "high surrogate before an escaped backslash", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ud83d\\ude00"})", false, false, "" },
    { "halves the wrong way round", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ude00\ud83d"})", false, false, "" },
    { "two high halves", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ud83d\ud83d"})", false, false, "" },
    { "surrogate pair", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\ud83c\udfa7"})", true, true, "https://calvenro.com/%F0%9F%8E%A7" },
    { "surrogate pair in capitals, first and last", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/\uD800\uDC00\uDBFF\uDFFF"})", true, true, "https://calvenro.com/%F0%90%80%80%F4%8F%BF%BF" },
    { "character beyond the first plane as UTF-8", "{\"hay_actualizacion\": true, \"url_descarga\": \"https://calvenro.com/\xf0\x9f\x98\x80\"}", true, true, "https://calvenro.com/%F0%9F%98%80" },
    { "escaped backslash before u", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a", "changelog": "\\ud800"})", true, true, "https://calvenro.com/a", "\\ud800" },
    { "long number inside a string", R"({"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a?v=12345678901234567890"})", true, true, "https://calvenro.com/a?v=12345678901234567890" },
};
} // namespace

TEST (VersionCheckerAnswer, DecidesOnTheBodyAlone)
{
    for (const auto& c : bodyCases)
    {
        const auto answer = CalvenroVersionChecker::decide (c.body.data(), c.body.size());
        // Tells "no answer" apart from "no update": the first leaves the optional empty, the
        // second gives an answer whose flag is false. A wrong verdict ends the test at that case.
        ASSERT_EQ (answer.has_value(), c.decided) << c.name;

        if (answer.has_value())
        {
            EXPECT_EQ (answer->updateAvailable, c.update) << c.name;
            EXPECT_EQ (answer->downloadUrl, juce::String::fromUTF8 (c.downloadUrl)) << c.name;
            EXPECT_EQ (answer->changelog, juce::String::fromUTF8 (c.changelog)) << c.name;
        }
    }
}
