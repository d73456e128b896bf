/*
 * Tests downloads from the address to the decoded picture. A request is made by WebRequest,
 * started by Send, carried out by a transport away from the main thread, and lands when the engine
 * runs a frame, so most tests send, run frames and then read the result. The transport is the real
 * one against local files or a local server, or a gated one that the test holds back to fix the
 * order of events. Settings are shared by the whole process, so the fixture defines them before it
 * makes the engine and clears them after the engine is gone. The picture decoder and the address
 * functions are called directly, without an engine.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/settings.h"
#include "engine/net/file_fetch.h"
#include "engine/net/net_system.h"
#include "engine/net/picture_decoder.h"
#include "engine/net/url.h"
#include "engine/net/web_request.h"
#include "tests/engine/net/local_http_server.h"
#include "tests/engine/net/test_pictures.h"

namespace rb {
namespace {

using testing::LocalHttpServer;
using Response = LocalHttpServer::Response;

// A transport under the test's control: each fetch waits at a gate the test opens (or that opens when
// the request is cancelled), then answers with `answer`.
class GatedTransport : public Transport {
public:
    // Owned jointly by the transport and the test: the transport is handed over to the NetSystem,
    // and the test still needs the gate and the counters afterwards. Fetch changes the counters
    // under `mu` and signals `cv` after it, which is what Gate::WaitFor wakes on.
    struct Shared {
        std::mutex mu;
        std::condition_variable cv;
        bool open = false;
        int entered = 0;
        int finished = 0;
        int cancelled = 0;
        FetchOutcome answer{RequestResult::Success, 200, "", "body"};
    };
    explicit GatedTransport(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    // Counts itself in, waits, then counts itself out. Raising the cancel flag does not signal
    // `cv`, so the wait is cut into slices of 1 ms and the flag is read again after each. A
    // cancelled fetch still returns the successful `answer`, so it is up to the caller to throw it
    // away.
    FetchOutcome Fetch(const FetchJob&, const std::atomic<bool>& cancel) override {
        std::unique_lock lock(s_->mu);
        ++s_->entered;
        s_->cv.notify_all();
        while (!s_->open && !cancel.load()) s_->cv.wait_for(lock, std::chrono::milliseconds(1));
        // Counts a fetch that was let go by its cancel flag alone. When the gate is open too, the
        // fetch counts as finished but not as cancelled.
        if (cancel.load() && !s_->open) ++s_->cancelled;
        ++s_->finished;
        s_->cv.notify_all();
        return s_->answer;
    }

private:
    std::shared_ptr<Shared> s_;
};

// The test's end of a GatedTransport, which is built from `s`. Once opened, the gate stays open:
// fetches already waiting go through, and later ones do not stop.
struct Gate {
    std::shared_ptr<GatedTransport::Shared> s = std::make_shared<GatedTransport::Shared>();
    void Open() {
        std::lock_guard lock(s->mu);
        s->open = true;
        s->cv.notify_all();
    }
    template <class Pred>
    void WaitFor(Pred p) {
        // The predicate is evaluated with `mu` held, so it sees counters that belong together and
        // must not lock again. There is no time-out: a count that is not reached keeps the test
        // waiting.
        std::unique_lock lock(s->mu);
        s->cv.wait(lock, [&] { return p(*s); });
    }
};

// Gives each test a new engine over a known set of settings, with the network marked as reachable.
class NetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::ClearForTests();
        Settings::Define({"net.reachable", "1", Settings::Kind::Bool01, {}, ""});
        engine_ = std::make_unique<Engine>();
    }
    void TearDown() override {
        // The engine goes first, so that it is not still alive when the settings it may read are
        // cleared.
        engine_.reset();
        Settings::ClearForTests();
    }
    NetSystem& net() { return NetSystem::Of(*engine_); }
    // Frames run until the request is done, or -1 when it is not done after `limit` frames.
    int Await(const WebRequest& r, int limit = 10) {
        // Counts from 1, so a result of 1 means that the answer landed on the very next frame
        // after the call.
        for (int i = 1; i <= limit; ++i) {
            engine_->Frame();
            if (r.isDone()) return i;
        }
        return -1;
    }
    // Sends a text request and runs it to its end. The frame check is an EXPECT, so after a miss
    // the test goes on with a request that is not done, and the address in the message tells which
    // one it was.
    WebRequest Fetch(const std::string& url, RequestLimits limits = {}) {
        WebRequest r = WebRequest::Get(url, std::move(limits));
        r.Send();
        EXPECT_EQ(Await(r), 1) << url;  // the default headless delivery: the next frame, always
        return r;
    }
    // The process id in the folder's name keeps test processes that run side by side out of each
    // other's files. Binary mode stores the bytes as given, which pictures need. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before its path
    // is returned.
    std::filesystem::path TempFile(const std::string& name, const std::string& content) {
        auto dir = std::filesystem::temp_directory_path() / ("rb-net-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        auto p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::unique_ptr<Engine> engine_;
};

TEST_F(NetTest, ReadsLocalFiles) {
    const auto path = TempFile("feed with spaces.xml", "<cp/>");
    WebRequest r = Fetch("file://" + path.string());
    EXPECT_EQ(r.result(), RequestResult::Success) << r.error();
    EXPECT_EQ(r.text(), "<cp/>");
    // A file has no HTTP status, so the code stays 0 even on success.
    EXPECT_EQ(r.responseCode(), 0);

    WebRequest missing = Fetch("file://" + (path.parent_path() / "nothing.xml").string());
    EXPECT_EQ(missing.result(), RequestResult::ConnectionError);
    EXPECT_TRUE(missing.text().empty());
}

// Plain file addresses are read without the network library. Each row goes through the real
// transport twice: as written, read directly, and as "file://localhost/...", the same file read by the
// library; both must come out as the row says.
TEST_F(NetTest, PlainFilesReadAsTheLibraryReadsThem) {
    const auto feed = TempFile("feed with spaces.xml", "<cp/>");
    const std::string dir = feed.parent_path().string();
    // The rows below expect the direct reader to take the address, which depends on the folder as
    // much as on the file's name. A folder with, say, a non-ASCII letter would send each row to
    // the library and fail the test for no fault of the reader.
    if (!PlainFilePath("file://" + dir + "/")) GTEST_SKIP() << "the temporary folder's name is not plain: " << dir;
    TempFile("two thousand", std::string(2000, 'x'));
    TempFile("empty", "");
    TempFile("a-b_c~d.e!$&'()*+,;=@", "marks");
    std::filesystem::create_directories(dir + "/a folder");

    using R = RequestResult;
    struct Case {
        const char* name;
        // The cap is inclusive: 2000 bytes pass under a cap of 2000 and fail under 1999, and an
        // empty file passes under a cap of 0.
        size_t cap;
        bool fileAllowed;
        bool cancelled;
        RequestResult result;
        size_t bodySize;
        const char* error;  // checked when not null
    };
    const Case cases[] = {
        {"feed with spaces.xml", 100, true, false, R::Success, 5, ""},
        {"feed%20with%20spaces.xml", 100, true, false, R::Success, 5, ""},
        {"two thousand", 2000, true, false, R::Success, 2000, ""},
        {"a-b_c~d.e!$&'()*+,;=@", 100, true, false, R::Success, 5, ""},
        {"two thousand", 1999, true, false, R::DataProcessingError, 0, "body larger than 1999 bytes"},
        {"empty", 0, true, false, R::Success, 0, ""},
        {"nothing.xml", 100, true, false, R::ConnectionError, 0, nullptr},
        {"feed with spaces.xml/", 100, true, false, R::ConnectionError, 0, nullptr},
        {"a folder", 100, true, false, R::Success, 0, ""},  // a folder reads as an empty file
        {"a folder/", 100, true, false, R::Success, 0, ""},
        {"two thousand", 2000, true, true, R::ConnectionError, 0, "cancelled"},
        {"nothing.xml", 100, true, true, R::ConnectionError, 0, nullptr},  // not there: said before the cancel
        {"two thousand", 2000, false, false, R::ConnectionError, 0,
         "Protocol \"file\" not supported or disabled in libcurl"},
    };
    const auto transport = MakeCurlTransport();
    for (const Case& c : cases) {
        FetchJob job;
        job.limits.maxBodyBytes = c.cap;
        if (!c.fileAllowed) job.limits.schemes = {"http", "https"};
        // Raised before the fetch starts, so the rows show which check comes first: a missing file
        // is reported as missing even when cancelled, while a file that exists gives "cancelled".
        const std::atomic<bool> cancel{c.cancelled};
        const std::string path = dir + "/" + c.name;
        for (const std::string& url : {"file://" + path, "file://localhost" + path}) {
            SCOPED_TRACE(url);
            job.url = url;
            // `path` starts with a slash, so the first spelling has three slashes and the second
            // names a host. A value means that the direct reader took the job, and it must do so
            // for the failing rows too: a missing file or a forbidden scheme is an outcome, not a
            // reason to pass the job on.
            EXPECT_EQ(FetchPlainFile(job, cancel).has_value(), url.starts_with("file:///"));
            const FetchOutcome o = transport->Fetch(job, cancel);
            EXPECT_EQ(o.result, c.result) << o.error;
            EXPECT_EQ(o.responseCode, 0);
            EXPECT_EQ(o.body.size(), c.bodySize);
            // Null leaves the wording open, but the failure must still say something.
            if (c.error) {
                EXPECT_EQ(o.error, c.error);
            } else {
                EXPECT_FALSE(o.error.empty());
            }
        }
    }
    // A device is the library's to read.
    const std::atomic<bool> notCancelled{false};
    const FetchJob device{"file:///dev/null", {}};
    EXPECT_FALSE(FetchPlainFile(device, notCancelled).has_value());
    EXPECT_EQ(transport->Fetch(device, notCancelled).result, RequestResult::Success);
}

// A run that reads only local files (the game's own feed and its pictures) never loads the network
// library. Checked in a fresh process of its own: the other tests here load it.
TEST(NetLibrary, LocalFeedsDoNotLoadIt) {
    // In this style the death test starts the test program anew instead of carrying on from a fork
    // of the present process, so a library loaded by earlier tests is not there in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("rb-net-nolib-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "pictures");
        std::ofstream(dir / "feed.xml") << "<cp/>";
        std::ofstream(dir / "pictures" / "icon.png", std::ios::binary) << testing::MakePng(3, 2);
        const std::string feed = "file://" + (dir / "feed.xml").string();
        // The picture's address is worked out from the feed's, as for a real feed, so resolving a
        // link must do without the library too.
        const std::string picture = ResolveUrl(feed, "pictures/icon.png");
        bool ok = picture == "file://" + (dir / "pictures" / "icon.png").string();
        {
            // The engine and both requests live in an inner block, so they are destroyed before
            // the folder is removed and the library is looked for. The std::exit below would not
            // destroy the locals of this lambda.
            Engine engine;
            WebRequest text = WebRequest::Get(feed);
            WebRequest pic = WebRequest::GetTexture(picture);
            text.Send();
            pic.Send();
            for (int i = 0; i < 10 && !(text.isDone() && pic.isDone()); ++i) engine.Frame();
            ok = ok && text.text() == "<cp/>" && pic.texture() != nullptr;
        }
        std::filesystem::remove_all(dir);
        // RTLD_NOLOAD asks whether the library is already in the process without bringing it in.
        // It gives null when it is not, so the check cannot cause what it tests for.
        const bool loaded = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr;
        if (!ok) std::fprintf(stderr, "the local feed was not read\n");
        if (loaded) std::fprintf(stderr, "the network library was loaded\n");
        // Exit code 2 means the feed or picture was not read, 1 that the library was loaded, and 0
        // that all went well. A failed read goes first, since a run that read nothing would say
        // little about the library.
        std::exit(!ok ? 2 : loaded ? 1 : 0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST_F(NetTest, HttpAnswersAndLimits) {
    LocalHttpServer server;
    // 1 << 20 is 1,048,576 bytes, the largest text body accepted by default: "/cap" sends exactly
    // this much and passes, "/over" sends one byte more and fails.
    const std::string mib(size_t{1} << 20, 'x');
    server.Route("/ok", {200, "hello", {}});
    server.Route("/empty", {204, "", {}});
    server.Route("/missing", {404, "<html>gone</html>", {}});
    server.Route("/broken", {500, "oops", {}});
    server.Route("/moved", {302, "", {{"Location", "/ok"}}});
    server.Route("/loop", {302, "", {{"Location", "/loop"}}});
    server.Route("/tofile", {302, "", {{"Location", "file:///etc/hostname"}}});
    server.Route("/cap", {200, mib, {}});
    server.Route("/over", {200, mib + "y", {}});
    // Chunked answers announce no size, so the cap has to be applied to the bytes as they come in.
    // The server sends these 2 MiB as 32 pieces of 64 KiB.
    server.Route("/over-chunked", {200, mib + mib, {}, /*chunked=*/true});
    server.Route("/not-modified", {304, "", {}});

    struct Case {
        const char* path;
        RequestResult result;
        // The status of the last answer received: 200 for "/moved", which was followed to "/ok",
        // but 302 for the redirects that were given up or refused.
        long code;
        size_t bodySize;
    };
    const Case cases[] = {
        {"/ok", RequestResult::Success, 200, 5},
        {"/empty", RequestResult::Success, 204, 0},
        {"/missing", RequestResult::ProtocolError, 404, 0},
        {"/broken", RequestResult::ProtocolError, 500, 0},
        {"/moved", RequestResult::Success, 200, 5},
        {"/loop", RequestResult::ProtocolError, 302, 0},
        {"/tofile", RequestResult::ConnectionError, 302, 0},   // never follows a server into local files
        {"/cap", RequestResult::Success, 200, mib.size()},
        {"/over", RequestResult::DataProcessingError, 200, 0},  // announced size over the cap
        {"/over-chunked", RequestResult::DataProcessingError, 200, 0},
        {"/not-modified", RequestResult::ProtocolError, 304, 0},
    };
    for (const Case& c : cases) {
        WebRequest r = Fetch(server.Url(c.path));
        EXPECT_EQ(r.result(), c.result) << c.path << ": " << r.error();
        EXPECT_EQ(r.responseCode(), c.code) << c.path;
        // A body is kept on success alone: "/missing" sends an HTML page, yet its text must come
        // out empty.
        EXPECT_EQ(r.text().size(), c.bodySize) << c.path;
        if (c.result != RequestResult::Success) {
            EXPECT_FALSE(r.error().empty()) << c.path;
        }
    }
    EXPECT_EQ(server.Hits("/loop"), 6);  // the first request and five redirects
}

TEST_F(NetTest, UnreachableServersFail) {
    int port = 0;
    {
        // Started to learn a port number and then destroyed at the end of the block. Its listening
        // socket is closed by then, so a connection to that port finds nobody there.
        LocalHttpServer gone;
        port = gone.port();
    }
    WebRequest refused = Fetch("http://127.0.0.1:" + std::to_string(port) + "/feed.xml");
    EXPECT_EQ(refused.result(), RequestResult::ConnectionError);

    // TLS is not switched off for anyone: HTTPS to a server that speaks plain HTTP fails.
    LocalHttpServer plain;
    plain.Route("/ok", {200, "hello", {}});
    WebRequest tls = Fetch("https://127.0.0.1:" + std::to_string(plain.port()) + "/ok");
    EXPECT_EQ(tls.result(), RequestResult::ConnectionError);
    EXPECT_TRUE(tls.text().empty());
}

TEST_F(NetTest, ServerThatNeverAnswersTimesOut) {
    LocalHttpServer server;
    server.Route("/hang", {200, "", {}, false, /*hang=*/true});
    RequestLimits quick;
    // Fetch expects the request to be done after one frame, so that frame waits until this limit
    // of 0.2 s has run out. The server holds the connection without answering until it stops.
    quick.totalTimeoutSeconds = 0.2;
    WebRequest r = Fetch(server.Url("/hang"), quick);
    EXPECT_EQ(r.result(), RequestResult::ConnectionError);
}

TEST_F(NetTest, RefusedAddressesNeverReachTheTransport) {
    // The gate stays shut in this test: a request that slipped through would be counted in
    // `entered` even though it got no answer.
    Gate gate;
    net().SetTransport(std::make_unique<GatedTransport>(gate.s));
    // The file row fails because of these limits; the first four rows use the default ones and
    // fail on the address or its scheme.
    RequestLimits webOnly;
    webOnly.schemes = {"http", "https"};
    struct Case {
        std::string url;
        RequestLimits limits;
    };
    const Case cases[] = {
        {"", {}}, {"no scheme at all", {}}, {"ftp://127.0.0.1/feed.xml", {}},
        {"market://details?id=x", {}}, {"file:///etc/passwd", webOnly},
    };
    for (const Case& c : cases) {
        WebRequest r = Fetch(c.url, c.limits);
        EXPECT_EQ(r.result(), RequestResult::ConnectionError) << c.url;
    }
    // A result of ConnectionError could also come from a transport. The zero shows that these
    // requests were turned down before they got to one.
    EXPECT_EQ(gate.s->entered, 0);
}

TEST_F(NetTest, NetworkDownFailsEveryRequestOnTheSameFrame) {
    Gate gate;
    net().SetTransport(std::make_unique<GatedTransport>(gate.s));
    ASSERT_EQ(Settings::Set("net.reachable", "0"), "");
    // The file exists and could be read, so the second address shows that the setting stops local
    // files as well as web addresses.
    const auto path = TempFile("down.xml", "<cp/>");
    for (const std::string& url : {std::string("https://cp.example/feed.xml"), "file://" + path.string()}) {
        WebRequest r = Fetch(url);
        EXPECT_EQ(r.result(), RequestResult::ConnectionError) << url;
        EXPECT_EQ(r.error(), "the network is unreachable");
    }
    EXPECT_EQ(gate.s->entered, 0);

    ASSERT_EQ(Settings::Set("net.reachable", "1"), "");
    // Opened before the fetch, because Fetch runs its frame on this thread and nobody else would
    // open the gate while that frame waits. The same engine must pick up the changed setting
    // without being made again.
    gate.Open();
    EXPECT_TRUE(Fetch("https://cp.example/feed.xml").succeeded());
}

// Headless runs see a download on the same frame whether the worker was early or late.
TEST_F(NetTest, FixedFramesDeliveryDoesNotDependOnTheWorker) {
    for (int frames : {1, 3}) {
        for (bool workerFinishesFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message() << frames << " frames, worker first: " << workerFinishesFirst);
            engine_ = std::make_unique<Engine>();
            Gate gate;
            net().SetTransport(std::make_unique<GatedTransport>(gate.s));
            net().SetDelivery(NetDelivery::FixedFrames, frames);
            // Frames that pass before the request is sent, so that the delay is seen to count from
            // Send and not from the engine's start.
            engine_->RunFrames(5);
            WebRequest r = WebRequest::Get("https://cp.example/feed.xml");
            r.Send();
            std::thread opener;
            if (workerFinishesFirst) {
                gate.Open();
                // Holds this thread until the transfer is over, before a single frame has run.
                // With a delay of 3 the answer must then be kept back during frames 1 and 2.
                gate.WaitFor([](auto& s) { return s.finished == 1; });
            } else {
                // Opened while the main thread may already be waiting for the worker.
                opener = std::thread([&] {
                    // Opens the gate once the fetch has entered, so the transfer is sure to have
                    // been held at least until then.
                    gate.WaitFor([](auto& s) { return s.entered == 1; });
                    gate.Open();
                });
            }
            EXPECT_EQ(Await(r), frames);
            EXPECT_EQ(r.text(), "body");
            // The thread uses `gate` by reference, so it must end before the gate goes out of
            // scope. Destroying a std::thread that was not joined would also end the process.
            if (opener.joinable()) opener.join();
        }
    }
}

// A server that never sends anything holds a headless frame for no longer than the setting says.
TEST_F(NetTest, FixedFramesDeliveryWaitsNoLongerThanTheSetting) {
    Settings::Define({"net.wait", "5", Settings::Kind::Number, {}, ""});
    // The value is in seconds. It replaces the default of 5 given in the definition, so the one
    // frame that has to wait gives up after 0.05 s.
    ASSERT_EQ(Settings::Set("net.wait", "0.05"), "");
    Gate gate;  // never opened: the transfer would run to its 30 s time-out
    net().SetTransport(std::make_unique<GatedTransport>(gate.s));
    WebRequest r = WebRequest::Get("https://cp.example/feed.xml");
    r.Send();
    // Taken after Send, so the time measured is what the frame itself spends waiting for the
    // answer.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Await(r), 1);  // on its frame, as always
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.result(), RequestResult::ConnectionError);
    EXPECT_EQ(r.error(), "timed out");
    EXPECT_LT(waited, 10.0);  // far below the transfer's own limits (a loose bound: not a timing test)
}

TEST_F(NetTest, WhenDoneDeliveryNeverWaitsForTheNetwork) {
    Gate gate;
    net().SetTransport(std::make_unique<GatedTransport>(gate.s));
    net().SetDelivery(NetDelivery::WhenDone);
    WebRequest r = WebRequest::Get("https://cp.example/feed.xml");
    r.Send();
    // Makes sure that a transfer is under way before the frames run. Otherwise the request could
    // be unfinished merely because its fetch had not begun.
    gate.WaitFor([](auto& s) { return s.entered == 1; });
    engine_->RunFrames(20);
    EXPECT_FALSE(r.isDone());
    gate.Open();
    // The answer lands on the first frame after the worker hands it over, whenever that is.
    while (!r.isDone()) {
        // This mode promises no frame number, so the loop has no limit, and yielding gives the
        // worker a chance to hand its answer over.
        std::this_thread::yield();
        engine_->Frame();
    }
    EXPECT_TRUE(r.succeeded());
}

TEST_F(NetTest, DroppedRequestsStopTheirTransfer) {
    Gate gate;
    net().SetTransport(std::make_unique<GatedTransport>(gate.s));
    // With the fixed delivery, the frame run below could wait for answers that the closed gate
    // holds back.
    net().SetDelivery(NetDelivery::WhenDone);
    // Held in an optional so that the test can destroy the request while its transfer runs.
    // Letting go of the request this way must stop the transfer just as Dispose does.
    std::optional<WebRequest> forgotten = WebRequest::Get("https://cp.example/a.png");
    forgotten->Send();
    WebRequest disposed = WebRequest::Get("https://cp.example/b.png");
    disposed.Send();
    gate.WaitFor([](auto& s) { return s.entered == 2; });  // both transfers under way
    forgotten.reset();
    disposed.Dispose();
    // A disposed request counts as done at once, without a frame, but not as succeeded.
    EXPECT_TRUE(disposed.isDone());
    EXPECT_FALSE(disposed.succeeded());
    engine_->Frame();
    EXPECT_EQ(net().pendingCount(), 0u);
    // The gate is not opened here, so the fetches can leave their wait only through their cancel
    // flags. Both then return a successful answer, which the frames below must not deliver.
    gate.WaitFor([](auto& s) { return s.cancelled == 2; });
    engine_->RunFrames(3);
    EXPECT_FALSE(disposed.succeeded());  // a late answer never lands on a disposed request
}

TEST_F(NetTest, EngineShutdownAbandonsTransfersInFlight) {
    LocalHttpServer server;
    server.Route("/hang", {200, "", {}, false, /*hang=*/true});
    WebRequest r = WebRequest::Get(server.Url("/hang"));
    r.Send();
    engine_.reset();  // must return without waiting for the 30 s timeout
    // The request outlives its engine and can still be asked. No frame was run after Send, so it
    // is left unfinished and not marked as failed.
    EXPECT_FALSE(r.isDone());
}

TEST_F(NetTest, DownloadsPictures) {
    LocalHttpServer server;
    server.Route("/icon.png", {200, testing::MakePng(3, 2), {{"Content-Type", "image/png"}}});
    server.Route("/photo.jpg", {200, testing::MakeJpeg(8, 8), {}});
    server.Route("/page.png", {200, "<html>not a picture</html>", {}});
    server.Route("/missing.png", {404, "", {}});
    // 4 MiB and one byte, which is over the size allowed for a picture download. That cap is set
    // apart from the one for text, which is 1 MiB.
    server.Route("/huge.png", {200, std::string(size_t{4} << 20, 'x') + "x", {}});
    const auto local = TempFile("icon.png", testing::MakePng(3, 2));

    struct Case {
        std::string url;
        RequestResult result;
        int width, height;
    };
    const Case cases[] = {
        {server.Url("/icon.png"), RequestResult::Success, 3, 2},
        {"file://" + local.string(), RequestResult::Success, 3, 2},
        {server.Url("/photo.jpg"), RequestResult::DataProcessingError, 0, 0},  // JPEG is refused
        {server.Url("/page.png"), RequestResult::DataProcessingError, 0, 0},
        {server.Url("/missing.png"), RequestResult::ProtocolError, 0, 0},
        {server.Url("/huge.png"), RequestResult::DataProcessingError, 0, 0},
    };
    for (const Case& c : cases) {
        WebRequest r = WebRequest::GetTexture(c.url);
        r.Send();
        ASSERT_EQ(Await(r), 1) << c.url;
        EXPECT_EQ(r.result(), c.result) << c.url << ": " << r.error();
        auto pic = r.texture();
        // A picture is there exactly when the request succeeded: a page of HTML sent with status
        // 200 ends as a data error and leaves null.
        EXPECT_EQ(pic != nullptr, c.result == RequestResult::Success) << c.url;
        if (!pic) continue;
        EXPECT_EQ(pic->width, c.width);
        EXPECT_EQ(pic->height, c.height);
        // Four bytes for each pixel with no padding between rows: 3 x 2 x 4 = 24 bytes.
        EXPECT_EQ(pic->rgba.size(), static_cast<size_t>(c.width * c.height * 4));
        EXPECT_TRUE(r.text().empty());  // the file's bytes are not kept beside the picture
    }
}

TEST(PictureDecoder, AcceptsOnlyPngWithinTheLimits) {
    const std::string png = testing::MakePng(3, 2);
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    };
    // Each size row breaks one rule. 5000 x 10 is a mere 50,000 pixels but has a side over 4096;
    // 3000 x 3000 has allowed sides but 9,000,000 pixels. 2048 x 2048 is 4,194,304 pixels, exactly
    // the limit, so it fails for its lack of pixel data alone.
    const Case cases[] = {
        {"png", png, true},
        {"jpeg", testing::MakeJpeg(4, 4), false},
        {"gif", testing::TinyGif(), false},
        {"text", "hello", false},
        {"empty", "", false},
        {"truncated png", png.substr(0, png.size() / 2), false},
        {"side over 4096", testing::PngHeaderClaiming(5000, 10), false},
        {"pixels over 4 Mpx", testing::PngHeaderClaiming(3000, 3000), false},
        {"the largest allowed, header only", testing::PngHeaderClaiming(2048, 2048), false},  // no pixel data
    };
    for (const Case& c : cases) {
        // New for each row, so a reason left from an earlier refusal cannot pass for this one's.
        Picture pic;
        std::string why;
        EXPECT_EQ(DecodePicture(c.bytes, {}, pic, &why), c.ok) << c.what << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
    Picture pic;
    std::string why;
    ASSERT_TRUE(DecodePicture(png, {}, pic, &why));
    // Top row first, as in the file.
    EXPECT_EQ(pic.rgba[0], 0);
    EXPECT_EQ(pic.rgba[1], 0);
    // A row is 3 pixels of 4 bytes, so the second row starts at byte 12, and bytes 13, 14 and 15
    // are the green, blue and alpha of its first pixel. Green is 0 in the top row and 1 here; with
    // the rows upside down, the 1 would turn up at index 1.
    const size_t lastRow = 3 * 4;
    EXPECT_EQ(pic.rgba[lastRow + 1], 1);
    EXPECT_EQ(pic.rgba[lastRow + 2], 7);
    EXPECT_EQ(pic.rgba[lastRow + 3], 255);

    PictureLimits small;
    // The width of 3 is over this limit while the height of 2 just fits, so one side too long is
    // enough to refuse.
    small.maxSide = 2;
    EXPECT_FALSE(DecodePicture(png, small, pic, &why));
    EXPECT_NE(why.find("3x2"), std::string::npos) << why;
}

// Rows of pixel data as a PNG of that kind holds them: filter byte 0, then the row's bits, in the
// passes of the interlacing when there is one. `extra` bytes more than that at the end.
std::string RawPixelRows(uint32_t w, uint32_t h, int depth, int colorType, bool interlaced, size_t extra = 0) {
    // Samples in a pixel by PNG colour type: 3 for RGB, 2 for grey with alpha, 4 for RGB with
    // alpha, and 1 for grey and for palette indices.
    const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    std::vector<std::pair<uint32_t, uint32_t>> passes;  // width and height of each (sub-)picture
    if (!interlaced) {
        passes.emplace_back(w, h);
    } else {
        // The seven passes of Adam7, each as first column, first row, column step and row step.
        const int adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : adam7) {
            // Counts the columns that the pass touches, rounding up: with w = 13, the second pass
            // starts at column 4 and steps by 8, so (13 - 4 + 7) / 8 = 2, columns 4 and 12. The
            // test before it matters because the numbers are unsigned: 1 - 4 would wrap round to a
            // huge width.
            const uint32_t pw = w > uint32_t(p[0]) ? (w - p[0] + p[2] - 1) / p[2] : 0;
            const uint32_t ph = h > uint32_t(p[1]) ? (h - p[1] + p[3] - 1) / p[3] : 0;
            // A pass without pixels has no bytes in the stream, not even filter bytes. A 1x1
            // picture keeps just the first of the seven.
            if (pw > 0 && ph > 0) passes.emplace_back(pw, ph);
        }
    }
    std::string raw;
    for (const auto& [pw, ph] : passes) {
        // Each row is filled up to a whole byte: 13 pixels of 1 bit make (13 + 7) / 8 = 2 bytes,
        // and 13 RGB pixels of 8 bits make 39.
        const size_t rowBytes = (static_cast<size_t>(pw) * channels * depth + 7) / 8;
        for (uint32_t y = 0; y < ph; ++y) {
            raw += '\0';
            // Gives neighbouring bytes and rows different values. For depths other than 8 the mask
            // clears every second bit, so a 2-bit sample is 0 or 1 and a 4-bit one at most 5.
            for (size_t i = 0; i < rowBytes; ++i) raw += static_cast<char>((i * 37 + y * 11) & (depth == 8 ? 0xff : 0x55));
        }
    }
    return raw + std::string(extra, '\0');
}

TEST(PictureDecoder, EveryKindOfPngDecodesAndDataBeyondItsHeaderIsRefused) {
    struct Kind {
        int colorType;
        std::vector<int> depths;
    };
    // The pairs of colour type and bit depth that PNG allows, 15 in all. With and without
    // interlacing and in three sizes that makes 90 pictures, each decoded once with exact data and
    // once with a byte too many.
    const Kind kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    // Odd sizes, so the last byte of a row and the passes of the interlacing are partly filled.
    const std::pair<uint32_t, uint32_t> sizes[] = {{13, 7}, {1, 1}, {9, 2}};
    for (const Kind& k : kinds)
        for (const int depth : k.depths)
            for (const bool interlaced : {false, true})
                for (const auto& [w, h] : sizes) {
                    SCOPED_TRACE("colour type " + std::to_string(k.colorType) + ", " + std::to_string(depth) +
                                 " bits, " + (interlaced ? "interlaced, " : "") + std::to_string(w) + "x" + std::to_string(h));
                    Picture pic;
                    std::string why;
                    const std::string exact = testing::PngWithData(
                        w, h, depth, k.colorType, interlaced, testing::Deflate(RawPixelRows(w, h, depth, k.colorType, interlaced)));
                    ASSERT_TRUE(DecodePicture(exact, {}, pic, &why)) << why;
                    EXPECT_EQ(pic.width, static_cast<int>(w));
                    EXPECT_EQ(pic.height, static_cast<int>(h));
                    // The same picture with one zero byte more after its last row. The header and
                    // compression are sound, so the decoder can notice it only by holding the
                    // inflated length against what the header implies.
                    const std::string over = testing::PngWithData(
                        w, h, depth, k.colorType, interlaced, testing::Deflate(RawPixelRows(w, h, depth, k.colorType, interlaced, 1)));
                    EXPECT_FALSE(DecodePicture(over, {}, pic, &why));
                    EXPECT_NE(why.find("larger than its size"), std::string::npos) << why;
                }
}

// Resident memory now, and at its peak since the last reset, in KiB (Linux).
long StatusKiB(const char* field) {
    // Finds the line that begins with `field` and reads the number after it: strtol skips the
    // blanks and stops at the unit. The result is -1 when there is no such line, and `field` has
    // to include the colon.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}
// Writing 5 to this file makes the kernel set the peak back to the present resident size. The
// temporary stream is flushed when it is destroyed, before the caller goes on. The result is false
// when the file cannot be opened.
bool ResetPeakMemory() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// A few megabytes that inflate to gigabytes, under a header that promises a small picture: refused
// after inflating what the header allows, in far less memory than the data would fill.
TEST(PictureDecoder, APictureIsBoundedByWhatItsHeaderSaysNotByWhatItsDataInflatesTo) {
    struct Case {
        const char* what;
        uint32_t w, h, mebibytes;
    };
    const Case cases[] = {
        {"1x1, 3.6 GiB of pixel data", 1, 1, 3720},
        {"2048x2048, 2 GiB of pixel data", 2048, 2048, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 8 bits and colour type 6 make 4 bytes a pixel. The 1x1 header thus allows 5 bytes with
        // the filter byte, and the 2048x2048 one 2048 x 8193 = 16,779,264, about 16 MiB against
        // the 2 GiB in the data.
        const std::string png = testing::PngWithData(c.w, c.h, 8, 6, 0, testing::ZerosStream(c.mebibytes));
        ASSERT_LT(png.size(), DefaultPictureRequestLimits().maxBodyBytes);  // a download the game takes
        if (!ResetPeakMemory()) GTEST_SKIP() << "no /proc/self/clear_refs to measure the peak";
        // Read after the peak is reset and before decoding, so the difference below is what
        // decoding added. The file's own bytes are in memory already and do not count.
        const long before = StatusKiB("VmRSS:");
        Picture pic;
        std::string why;
        const bool decoded = DecodePicture(png, {}, pic, &why);
        const long grew = StatusKiB("VmHWM:") - before;
        EXPECT_FALSE(decoded);
        EXPECT_NE(why.find("larger than its size"), std::string::npos) << why;
        std::printf("%s (a %zu-byte file): %s, peak memory %+ld KiB\n", c.what, png.size(),
                    decoded ? "decoded" : "refused", grew);
        // 100 MiB, written in KiB: room for the 16 MiB of the larger picture several times over,
        // yet a small part of what its data would fill.
        EXPECT_LT(grew, 100 * 1024) << "KiB";
    }
}

TEST(Url, SchemesAndRelativeLinks) {
    EXPECT_EQ(UrlScheme("HTTPS://a.example/x"), "https");
    EXPECT_EQ(UrlScheme("market://details?id=a"), "market");
    EXPECT_EQ(UrlScheme("file:///tmp/x"), "file");
    EXPECT_EQ(UrlScheme("javascript:alert(1)"), "javascript");
    EXPECT_EQ(UrlScheme("pictures/a.png"), "");
    // A scheme has to begin with a letter, so this counts as having none.
    EXPECT_EQ(UrlScheme("1http://x"), "");
    EXPECT_EQ(UrlScheme(""), "");

    // `plain`: worked out without the network library. Every row gives what the library gives.
    struct Case {
        const char* base;
        const char* ref;
        const char* want;
        bool plain;
    };
    const Case cases[] = {
        {"file:///opt/game/assets/crosspromo/feed.xml", "pictures/a.png", "file:///opt/game/assets/crosspromo/pictures/a.png", true},
        {"https://cp.example/cp/xmls/feed.xml", "/img/b.png", "https://cp.example/img/b.png", false},
        {"https://cp.example/cp/xmls/feed.xml", "../img/c.png", "https://cp.example/cp/img/c.png", false},
        {"https://cp.example/feed.xml", "https://cdn.example/d.png", "https://cdn.example/d.png", false},
        {"file:///tmp/my game/feed.xml", "e.png", "file:///tmp/my%20game/e.png", true},
        {"https://cp.example/feed.xml", "", "", false},
        {"not an address", "x.png", "", false},
        // Plain: spaces in folders and links, as raw spaces or %20 in the base, and the ordinary marks.
        {"file:///tmp/my game /cross%20promo/feed.xml", " a  b .png", "file:///tmp/my%20game%20/cross%20promo/%20a%20%20b%20.png", true},
        {"file:///opt/g/feed.xml", "p-1/q_2.r~3/a!$&'()*+,;=@.png", "file:///opt/g/p-1/q_2.r~3/a!$&'()*+,;=@.png", true},
        {"file:///opt/g/", "a.png", "file:///opt/g/a.png", true},
        {"file:///feed.xml", "a.png", "file:///a.png", true},
        {"file:///opt/g/feed.xml", ".a/b..c/...d", "file:///opt/g/.a/b..c/...d", true},
        {"file:///opt/g/feed;v=2.xml", "a.png", "file:///opt/g/a.png", true},
        // Left to the library: it folds dots, drops queries, keeps fragments and escapes, reads other
        // spellings of a file address, and refuses a link against the bare root.
        {"file:///opt/g/feed.xml", "./a.png", "file:///opt/g/a.png", false},
        {"file:///opt/g/feed.xml", "a/../b.png", "file:///opt/g/b.png", false},
        {"file:///opt/g/feed.xml", "...", "file:///opt/g/...", false},
        {"file:///opt/g/feed.xml", "a//b.png", "file:///opt/g/a//b.png", false},
        {"file:///opt/g/feed.xml", "a/", "file:///opt/g/a/", false},
        {"file:///opt/g/feed.xml", "/a.png", "file:///a.png", false},
        {"file:///opt/g/feed.xml", "a.png?v=2", "file:///opt/g/a.png", false},
        {"file:///opt/g/feed.xml", "a.png#top", "file:///opt/g/a.png#top", false},
        {"file:///opt/g/feed.xml", "a%20b.png", "file:///opt/g/a%20b.png", false},
        {"file:///opt/g/feed.xml", "1:a.png", "", false},
        {"file:///opt/g/feed.xml", "https://cdn.example/d.png", "https://cdn.example/d.png", false},
        {"file:///opt/g/feed.xml", "\xc3\xa9.png", "file:///opt/g/%c3%a9.png", false},
        {"file:///opt/./g/feed.xml", "a.png", "file:///opt/g/a.png", false},
        {"file:///opt/x/../g/feed.xml", "a.png", "file:///opt/g/a.png", false},
        {"file:///opt//g/feed.xml", "a.png", "file:///opt//g/a.png", false},
        {"file://localhost/opt/g/feed.xml", "a.png", "file:///opt/g/a.png", false},
        {"FILE:///opt/g/feed.xml", "a.png", "file:///opt/g/a.png", false},
        {"file:/opt/g/feed.xml", "a.png", "file:///opt/g/a.png", false},
        {"file:///opt/g%2fh/feed.xml", "a.png", "file:///opt/g%2fh/a.png", false},
        {"file:///c:/g/feed.xml", "a.png", "", false},  // a drive letter, refused off Windows
        {"file:///", "a.png", "", false},
        {"https://cp.example/cp/feed.xml", "a b.png", "https://cp.example/cp/a%20b.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.ref);
        // Three answers for each row: the public function, the library asked directly, and the
        // plain way. Asking the library even where the plain way suffices keeps the two from
        // drifting apart. An empty `want` means that the link cannot be resolved.
        EXPECT_EQ(ResolveUrl(c.base, c.ref), c.want);
        EXPECT_EQ(detail::ResolveUrlWithCurl(c.base, c.ref), c.want);
        const auto plain = detail::ResolvePlainFileLink(c.base, c.ref);
        // No value means that the link is left to the library, not that it is bad: most such rows
        // still resolve.
        EXPECT_EQ(plain.has_value(), c.plain);
        if (plain) {
            EXPECT_EQ(*plain, c.want);
        }
    }
}

TEST(Url, PlainFilePaths) {
    struct Case {
        std::string url;
        std::optional<std::string> path;
    };
    // A path comes back with %20 turned into a space, while other escapes, such as %2F or %41,
    // leave the address to the library. The row with a zero byte gives its length, 14, because a
    // string made from the bare literal would stop before that byte and be the plain address of
    // /opt/a.
    const Case cases[] = {
        {"file:///opt/game/feed.xml", "/opt/game/feed.xml"},
        {"file:///opt/my game/cross%20promo/feed.xml", "/opt/my game/cross promo/feed.xml"},
        {"file:///opt/game/pictures/", "/opt/game/pictures/"},
        {"file:///a", "/a"},
        {"file:///opt/a-b_c~d.e!$&'()*+,;=@/f", "/opt/a-b_c~d.e!$&'()*+,;=@/f"},
        {"file:///", std::nullopt},
        {"file:////opt/feed.xml", std::nullopt},
        {"file:///opt//feed.xml", std::nullopt},
        {"file:///opt/./feed.xml", std::nullopt},
        {"file:///opt/../feed.xml", std::nullopt},
        {"file:///opt/game/..", std::nullopt},
        {"file://localhost/opt/feed.xml", std::nullopt},
        {"file:/opt/feed.xml", std::nullopt},
        {"FILE:///opt/feed.xml", std::nullopt},
        {"file:///opt/feed.xml?v=2", std::nullopt},
        {"file:///opt/feed.xml#top", std::nullopt},
        {"file:///opt/a%2Fb", std::nullopt},
        {"file:///opt/a%41", std::nullopt},
        {"file:///opt/a%2", std::nullopt},
        {"file:///c:/feed.xml", std::nullopt},
        {"file:///opt/a\\b", std::nullopt},
        {"file:///opt/a\tb", std::nullopt},
        {"file:///opt/\xc3\xa9", std::nullopt},
        {"file:///opt/a\"b", std::nullopt},
        {std::string("file:///opt/a\0b", 14), std::nullopt},
        {"file:///opt/" + std::string(5000, 'a'), std::nullopt},
        {"https://cp.example/feed.xml", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PlainFilePath(c.url), c.path) << c.url;
}

// Links put together from the marks that matter to an address: whatever the plain way works out
// must be what the network library gives, and it must take enough of them to mean something.
TEST(Url, PlainLinksAgreeWithTheLibrary) {
    const char* const bases[] = {"file:///", "file:///opt/", "file://localhost/", "FILE:///", "https://cp.example/"};
    const char* const pieces[] = {"a", "Z9", ".", "..", "-", "~", " ", "%20", "%41", "%", "?", "#", ":",
                                  "@", ";", "(", "'", "\\", "\xc3\xa9", "\t", "/", "//", "feed.xml",
                                  "b", "c d", "/e", "f.png/", "g!$&)*+,="};
    // A fixed seed, so that a failure comes back on the next run with the same standard library.
    std::mt19937 rng(20261225);
    // Joins between 0 and `most` pieces picked at random. The count is drawn once, when the loop
    // starts. An empty result is wanted too: it gives a bare base or an empty link.
    const auto draw = [&](int most) {
        std::string s;
        for (int n = std::uniform_int_distribution<int>(0, most)(rng); n > 0; --n)
            s += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(rng)];
        return s;
    };
    int plain = 0;
    for (int i = 0; i < 50000; ++i) {
        const std::string base = bases[std::uniform_int_distribution<size_t>(0, std::size(bases) - 1)(rng)] + draw(5);
        const std::string ref = draw(4);
        const auto fast = detail::ResolvePlainFileLink(base, ref);
        // Leaving a link to the library is allowed for any input, so such pairs are skipped. What
        // must not happen is a plain answer that differs from the library's.
        if (!fast) continue;
        ++plain;
        ASSERT_EQ(*fast, detail::ResolveUrlWithCurl(base, ref)) << "'" << base << "' + '" << ref << "'";
    }
    // More than 2 in 100 of the 50,000 pairs must have been compared. A plain way that took next
    // to nothing would otherwise pass the loop above without a real check.
    EXPECT_GT(plain, 1000);
}

}  // namespace
}  // namespace rb
