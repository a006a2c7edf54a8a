// The real transports (JUCE URL streams over curl) against a small HTTP server
// of our own on 127.0.0.1, started and stopped by each test.
#include "UpdaterFixture.h"

#include "updater/Updater.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <map>
#include <mutex>

using namespace zem::tovens;
using namespace zem::tovens::test;

namespace
{
/** Answers each request by its path (without the query) with a fixed status and body. */
class LocalHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        // Used when a Reply is built without values; the unknown-path answer in serve() sets its
        // own 404.
        int status = 200;
        juce::MemoryBlock body;
    };

    // Port 0 lets the system choose a free port, so tests don't collide on a fixed one. The
    // listener exists before the thread starts, because run() waits on it at once.
    LocalHttpServer() : juce::Thread ("local http server")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }
    // The exit flag is set before the listener is closed. Closing ends the wait in run(), which
    // then gets a null connection and leaves its loop. The thread is joined here, before the
    // members it uses are destroyed.
    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    [[nodiscard]] juce::String base() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }
    void reply (const juce::String& path, int status, const juce::String& body)
    {
        reply (path, status, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
    }
    // Replaces an earlier reply for the same path, so a test can change the answer between two
    // requests.
    void reply (const juce::String& path, int status, const juce::MemoryBlock& body)
    {
        std::lock_guard<std::mutex> g (lock);
        replies[path] = { status, body };
    }
    // Returns a copy made under the lock, because the server thread may be adding to the list.
    [[nodiscard]] juce::StringArray requests() const
    {
        std::lock_guard<std::mutex> g (lock);
        return seen;
    }

private:
    // Connections are served one after another on this thread, so a slow client holds up the next.
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                break;
            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::String head;
        char c = 0;
        // Reads up to the blank line that ends the request head, one byte at a time so that
        // nothing beyond it is consumed. The length limit stops a head that never ends.
        while (! head.endsWith ("\r\n\r\n") && head.length() < 16384)
        {
            // A client that sends nothing for two seconds, or hangs up, is dropped without an
            // answer.
            if (client.waitUntilReady (true, 2000) != 1 || client.read (&c, 1, false) != 1)
                return;
            head += c;
        }
        // From "GET /v1/update?os=win HTTP/1.1" this takes "/v1/update?os=win"; the lookup below
        // then drops the query.
        const auto target = head.upToFirstOccurrenceOf ("\r\n", false, false).fromFirstOccurrenceOf (" ", false, false)
                                .upToFirstOccurrenceOf (" ", false, false);
        // Stays in force for a path without a registered reply: 404 and an empty body.
        Reply r { 404, {} };
        {
            // Held only while the request is noted and the reply copied, so sending doesn't block
            // the test thread. Noting it before answering means a client that has its response
            // also finds its request in requests().
            std::lock_guard<std::mutex> g (lock);
            seen.add (head);
            const auto it = replies.find (target.upToFirstOccurrenceOf ("?", false, false));
            if (it != replies.end())
                r = it->second;
        }
        // The length tells the client where the body ends, and "close" announces that each
        // connection carries a single request.
        const auto header = "HTTP/1.1 " + juce::String (r.status) + " X\r\nContent-Length: "
                            + juce::String ((juce::int64) r.body.getSize()) + "\r\nConnection: close\r\n\r\n";
        if (sendAll (client, header.toRawUTF8(), header.getNumBytesAsUTF8()))
            sendAll (client, r.body.getData(), r.body.getSize());
        client.close();
    }

    /** A socket send may take only part of a large block. */
    static bool sendAll (juce::StreamingSocket& client, const void* data, size_t size)
    {
        auto* p = static_cast<const char*> (data);
        while (size > 0)
        {
            if (client.waitUntilReady (false, 2000) != 1)
                return false;
            // Capped at 65536 so the size fits an int. With full writes, 150000 bytes go out as
            // 65536, 65536 and 18928.
            const int sent = client.write (p, (int) std::min<size_t> (size, 65536));
            // Zero counts as failure too, or the loop could run on without progress.
            if (sent <= 0)
                return false;
            p += sent;
            size -= (size_t) sent;
        }
        return true;
    }

    juce::StreamingSocket listener;
    // Guards replies and seen, which the test thread and the server thread share. It is mutable so
    // that the const requests() can lock it.
    mutable std::mutex lock;
    std::map<juce::String, Reply> replies;
    juce::StringArray seen;
};

using HttpTransportTest = UpdaterFixture;
} // namespace

TEST_F (HttpTransportTest, JsonRequestsCarryTheirHeaderAndReportStatusAndBody)
{
    LocalHttpServer server;
    server.reply ("/v1/update", 200, R"({"latest":"1.0.0"})");
    server.reply ("/busy", 503, R"({"error":"busy"})");
    server.reply ("/html", 200, "<html>hello</html>");

    const auto ok = httpJsonRequest (server.base(), "GET", "/v1/update?product=tovens&version=1.0.0&os=win", {});
    EXPECT_EQ (ok.status, 200);
    EXPECT_EQ (ok.json["latest"].toString(), "1.0.0");
    const auto head = server.requests()[0];
    EXPECT_TRUE (head.startsWith ("GET /v1/update?product=tovens&version=1.0.0&os=win HTTP/1.1\r\n")) << head;
    EXPECT_TRUE (head.containsIgnoreCase ("Content-Type: application/json")) << head;

    EXPECT_EQ (httpJsonRequest (server.base(), "GET", "/busy", {}).status, 503);
    // 204800 opening brackets and no closing one: far too deep for a parser to follow without a
    // limit, and not valid JSON either. The status must survive although the body yields nothing.
    server.reply ("/deep", 200, juce::String::repeatedString ("[", 200 * 1024));
    const auto deep = httpJsonRequest (server.base(), "GET", "/deep", {});
    EXPECT_EQ (deep.status, 200);
    EXPECT_TRUE (deep.json.isVoid());
    const auto html = httpJsonRequest (server.base(), "GET", "/html", {});
    EXPECT_EQ (html.status, 200);
    EXPECT_TRUE (html.json.isVoid());

    // A port nobody listens on any more, and no address configured at all.
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    // The port number is read while the socket is still bound, then released, which leaves an
    // address where a connection should be refused. Status 0 stands for no HTTP answer.
    const auto closedPort = "http://127.0.0.1:" + juce::String (probe.getBoundPort());
    probe.close();
    EXPECT_EQ (httpJsonRequest (closedPort, "GET", "/v1/update", {}).status, 0);
    EXPECT_EQ (httpJsonRequest ({}, "GET", "/v1/update", {}).status, 0);
}

TEST_F (HttpTransportTest, TheDefaultTransportsCheckAndDownloadEndToEnd)
{
    LocalHttpServer server;
    // The server compares paths without decoding them, so the reply below is registered under the
    // same escaped "%20" form.
    const auto url = server.base() + "/files/Setup%201.2.exe";
    // The digest in the answer is taken from the same bytes that the next line serves, which is
    // what lets the download reach Ready.
    server.reply ("/v1/update", 200, juce::JSON::toString (signedAnswer (signer, "tovens", "1.2.0", url, sha512Hex (installer))));
    server.reply ("/files/Setup%201.2.exe", 200, installer);

    auto config = makeConfig();
    config.fetch = nullptr;          // httpJsonRequest bound to the service address
    config.openDownload = nullptr;   // juce::URL streams
    config.serviceAddress = server.base();
    auto u = makeUpdater (config);
    u->checkNow();
    ASSERT_TRUE (pumpUntil ([&] { return settled (*u); }));
    ASSERT_EQ (u->getState(), Updater::State::Ready) << u->statusText();
    juce::MemoryBlock stored;
    ASSERT_TRUE (u->getDownloadedFile().loadFileAsData (stored));
    EXPECT_TRUE (stored == installer);

    // A 404 page is a stream too: its bytes fail the digest and nothing is kept.
    downloads().deleteRecursively();
    // Only the file's reply changes. The update answer is still served, so the second updater gets
    // as far as the download before it fails.
    server.reply ("/files/Setup%201.2.exe", 404, "not here");
    auto again = makeUpdater (config);
    again->checkNow();
    ASSERT_TRUE (pumpUntil ([&] { return settled (*again); }));
    EXPECT_EQ (again->statusText(), "Download Was Damaged, Try Again");
    EXPECT_EQ (downloads().getNumberOfChildFiles (juce::File::findFiles), 0);
}
