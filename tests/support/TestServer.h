#pragma once

#include "MessagePump.h"
#include "update/CalvenroVersionChecker.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <vector>

// A stand-in for the vendor's version-check service, for the checker and editor tests.

/** The download page named by the server's update answer. */
inline const juce::String serverDownloadUrl = "https://calvenro.com/descargas/qyx-marlune";

/** How the server answers every request. */
enum class Reply
{
    update,
    // An update whose download address holds a character beyond the first plane twice: escaped
    // as two halves, as many JSON writers send it, and as plain UTF-8.
    updateBeyondTheFirstPlane,
    noUpdateWithDetails,
    onlyUpdateFlag,
    unsafeDownloadUrl,
    htmlError500,
    jsonArray,
    emptyBody,
    acceptAndStall,
    // Answers around the checker's size limit; the padding is leading white space.
    updatePaddedToTheLimit,
    updatePaddedOneByteOver,
    // Announces a length over the limit, then holds most of the body back for a while.
    announcedOverTheLimit,
    // An update whose announced length is followed by endless white space.
    longerThanAnnounced,
    // White space without a length, until the client hangs up.
    endlessWithoutLength
};

/** A one-request-at-a-time HTTP server on 127.0.0.1 that answers every GET the same way. */
class TestServer : private juce::Thread
{
public:
    explicit TestServer (Reply replyToUse)
        : juce::Thread ("TestServer"), reply (replyToUse)
    {
        if (! listener.createListener (0, "127.0.0.1"))
            throw std::runtime_error ("cannot listen on 127.0.0.1");

#if ! JUCE_WINDOWS
        // A client that hangs up on an endless answer must end the write, not the test process.
        std::signal (SIGPIPE, SIG_IGN);
#endif

        startThread();
    }

    ~TestServer() override
    {
        stopThread (5000);
        listener.close();
    }

    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    int getConnections() const { return connections.load(); }
    int getRequests() const { return requests.load(); }

    /** Requests answered, or given up on because the client hung up. */
    int getRequestsServed() const { return served.load(); }

    /** Body bytes the client's side of the connection accepted (its reads and the system's buffers). */
    juce::int64 getBodyBytesSent() const { return bodyBytesSent.load(); }

    /** For announcedOverTheLimit: whether the client hung up before the rest of the body was sent. */
    bool clientHungUpBeforeTheBody() const { return hungUpBeforeBody.load(); }

    /** Most white space an endless answer sends before the server gives up by itself. */
    static constexpr juce::int64 endlessCapBytes = juce::int64 (256) << 20;

    juce::String getRequestLine() const
    {
        const juce::ScopedLock sl (lock);
        return requestLine;
    }

    bool waitForRequests (int count, int timeoutMs) const
    {
        return MessagePump::until ([this, count]
                                   { return requests.load() >= count; },
                                   timeoutMs);
    }

    /** True once the client has closed the connection the server is stalling on. */
    bool stalledConnectionClosedByPeer (int timeoutMs)
    {
        const juce::ScopedLock sl (lock);

        if (stalled.empty())
            return false;

        auto& socket = *stalled.back();
        char byte;
        return socket.waitUntilReady (true, timeoutMs) == 1 && socket.read (&byte, 1, false) <= 0;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection != nullptr)
            {
                ++connections;
                serve (std::move (connection));
            }
        }
    }

    void serve (std::unique_ptr<juce::StreamingSocket> connection)
    {
        juce::String received;
        const auto end = juce::Time::getMillisecondCounter() + 5000;

        while (! received.contains ("\r\n\r\n") && juce::Time::getMillisecondCounter() < end && ! threadShouldExit())
        {
            if (connection->waitUntilReady (true, 20) != 1)
                continue;

            char buffer[1024];
            const auto numRead = connection->read (buffer, (int) sizeof (buffer), false);

            if (numRead <= 0)
                return;

            received += juce::String::fromUTF8 (buffer, numRead);
        }

        {
            const juce::ScopedLock sl (lock);
            requestLine = received.upToFirstOccurrenceOf ("\r\n", false, false);
        }

        ++requests;

        if (reply == Reply::acceptAndStall)
        {
            const juce::ScopedLock sl (lock);
            stalled.push_back (std::move (connection));
            return;
        }

        const auto [status, contentType, body] = answerFor (reply);
        const auto bodyBytes = (juce::int64) body.getNumBytesAsUTF8();
        const auto announced = reply == Reply::announcedOverTheLimit ? juce::int64 (CalvenroVersionChecker::maxAnswerBytes) + 1
                                                                     : bodyBytes;
        auto header = "HTTP/1.1 " + juce::String (status) + "\r\n" + "Content-Type: " + contentType + "\r\n";

        if (reply != Reply::endlessWithoutLength)
            header << "Content-Length: " << announced << "\r\n";

        header << "Connection: close\r\n\r\n";
        const auto headerOnly = reply == Reply::announcedOverTheLimit || reply == Reply::endlessWithoutLength;

        if (! writeAll (*connection, headerOnly ? header : header + body))
            return finishServing();

        bodyBytesSent += headerOnly ? 0 : bodyBytes;

        if (reply == Reply::announcedOverTheLimit)
        {
            // The start of the body lets the client's connect() return (curl's waits for the
            // first bytes). A client that trusts the announced length hangs up then; one that
            // reads on gets the rest, which makes a valid update, a little later.
            const auto whole = body.paddedLeft (' ', (int) announced);
            const auto start = whole.substring (0, 1024);

            if (! writeAll (*connection, start))
                return finishServing();

            bodyBytesSent += start.length();
            char byte;
            const auto hungUp = connection->waitUntilReady (true, 5000) == 1 && connection->read (&byte, 1, false) <= 0;
            hungUpBeforeBody = hungUp;

            if (! hungUp && writeAll (*connection, whole.substring (1024)))
                bodyBytesSent += announced - start.length();
        }
        else if (reply == Reply::longerThanAnnounced || reply == Reply::endlessWithoutLength)
        {
            sendWhiteSpaceUntilHungUp (*connection);
        }

        finishServing();
    }

    void finishServing() { ++served; }

    bool writeAll (juce::StreamingSocket& connection, const juce::String& text)
    {
        return connection.write (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()) == (int) text.getNumBytesAsUTF8();
    }

    // Bounded in bytes and time, so a client that never hangs up cannot keep the server busy.
    void sendWhiteSpaceUntilHungUp (juce::StreamingSocket& connection)
    {
        const juce::HeapBlock<char> chunk (65536, false);
        std::fill (chunk.get(), chunk.get() + 65536, ' ');
        const auto end = juce::Time::getMillisecondCounter() + 60000;

        while (bodyBytesSent.load() < endlessCapBytes && juce::Time::getMillisecondCounter() < end && ! threadShouldExit())
        {
            if (connection.waitUntilReady (false, 100) != 1)
                continue;

            const auto written = connection.write (chunk.get(), 65536);

            if (written <= 0)
                return;

            bodyBytesSent += written;
        }
    }

    struct Answer
    {
        const char* status;
        const char* contentType;
        juce::String body;
    };

    static Answer answerFor (Reply r)
    {
        switch (r)
        {
            case Reply::update:
                return { "200 OK", "application/json", R"({"hay_actualizacion": true, "es_mayor": true, "version_disponible": "1.1.0", "changelog": "Nuevo modo\nmono", "url_descarga": ")" + serverDownloadUrl + R"(", "otra_clave": 5})" };
            case Reply::updateBeyondTheFirstPlane:
                // The character comes escaped as two halves and as UTF-8.
                return { "200 OK", "application/json", R"({"hay_actualizacion": true, "version_disponible": "1.1.0 \ud83c\udfa7", "changelog": "\ud83c\udfa7-)" + juce::String::fromUTF8 ("\xf0\x9f\x8e\xa7\", ") + R"("url_descarga": "https://calvenro.com/\ud83c\udfa7-)" + juce::String::fromUTF8 ("\xf0\x9f\x8e\xa7\"}") };
            case Reply::noUpdateWithDetails:
                return { "200 OK", "application/json", R"({"hay_actualizacion": false, "es_mayor": true, "version_disponible": "2.0.0", "changelog": "Todo nuevo", "url_descarga": "https://calvenro.com/x"})" };
            case Reply::onlyUpdateFlag:
                return { "200 OK", "application/json", R"({"hay_actualizacion": true})" };
            case Reply::unsafeDownloadUrl:
                return { "200 OK", "application/json", R"({"hay_actualizacion": true, "es_mayor": false, "version_disponible": "1.0.1", "changelog": "", "url_descarga": "C:\\Windows\\System32\\calc.exe"})" };
            case Reply::htmlError500:
                return { "500 Internal Server Error", "text/html", "<html><body><h1>500 Internal Server Error</h1></body></html>" };
            case Reply::jsonArray:
                return { "200 OK", "application/json", R"([{"hay_actualizacion": true, "url_descarga": "https://calvenro.com/a"}])" };
            case Reply::updatePaddedToTheLimit:
            case Reply::updatePaddedOneByteOver:
            {
                const auto size = CalvenroVersionChecker::maxAnswerBytes + (r == Reply::updatePaddedOneByteOver ? 1 : 0);
                return { "200 OK", "application/json", answerFor (Reply::update).body.paddedLeft (' ', size) };
            }
            case Reply::announcedOverTheLimit:
            case Reply::longerThanAnnounced:
                return answerFor (Reply::update);
            case Reply::emptyBody:
            case Reply::acceptAndStall:
            case Reply::endlessWithoutLength:
                break;
        }

        return { "200 OK", "application/json", {} };
    }

    const Reply reply;
    juce::StreamingSocket listener;
    std::atomic<int> connections { 0 }, requests { 0 }, served { 0 };
    std::atomic<juce::int64> bodyBytesSent { 0 };
    std::atomic<bool> hungUpBeforeBody { false };
    juce::CriticalSection lock;
    juce::String requestLine;
    std::vector<std::unique_ptr<juce::StreamingSocket>> stalled;
};

/** An address on 127.0.0.1 where nothing listens. */
inline juce::String refusedBaseUrl()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    const auto port = probe.getBoundPort();
    probe.close();
    return "http://127.0.0.1:" + juce::String (port);
}
