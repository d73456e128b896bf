// Addresses from outside (the cross-promotion feed, the command line's settings) reach the platform's
// open-an-address operation. Hostile ones are refused before any handler sees them; the ones that
// pass reach the desktop's opener as one argument, exactly as written, with no shell in between.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl_window.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

// The test seam: records what the platform would have handed to the desktop.
struct RecordingBackend : PlatformBackend {
    std::vector<std::string>* opened;
    explicit RecordingBackend(std::vector<std::string>* o) : opened(o) {}
    bool OpenUrl(const std::string& url, std::string*) override {
        opened->push_back(url);
        return true;
    }
    void SetKeepScreenAwake(bool) override {}
    void SetCursorLocked(bool) override {}
    void SetCursorVisible(bool) override {}
    bool SetClipboardText(const std::string&, std::string*) override { return true; }
};

std::string Printable(const std::string& s) {
    std::string out;
    for (unsigned char c : s.substr(0, 80)) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        }
    }
    return s.size() > 80 ? out + "... (" + std::to_string(s.size()) + " bytes)" : out;
}

void ExpectNoneOpened(const std::vector<std::string>& links) {
    Engine engine;
    std::vector<std::string> opened;
    Platform& p = engine.System<Platform>();
    p.SetBackend(std::make_unique<RecordingBackend>(&opened));
    std::string accepted;
    for (const std::string& link : links) {
        std::string why;
        const bool ok = p.OpenUrl(link, &why) | Application::OpenURL(link);
        if (ok || why.empty()) accepted += "\n  " + Printable(link);
    }
    EXPECT_TRUE(accepted.empty()) << "accepted:" << accepted;
    std::string handed;
    for (const auto& u : opened) handed += "\n  " + Printable(u);
    EXPECT_TRUE(opened.empty()) << "handed to the desktop:" << handed;
    EXPECT_TRUE(p.openedUrls().empty());
}

TEST(HostileLinks, OtherSchemesControlCharactersAndLongAddressesAreNeverOpened) {
    ExpectNoneOpened({
        // Local files and script-running schemes, in any case.
        "file:///etc/passwd", "FILE:///etc/passwd", "file:/etc/passwd", "file://localhost/etc/shadow",
        "javascript:alert(document.cookie)", "JaVaScRiPt:alert(1)", "javascript://%0aalert(1)",
        "data:text/html,<script>alert(1)</script>", "vbscript:msgbox(1)", "mailto:someone@example.org",
        "ftp://example.org/x", "smb://host/share", "ssh://host", "steam://run/1", "x-custom://open",
        // Not an address, or one that could pass for an option of the opener.
        "", "example.org", "//example.org/x", "-h", "--help", "--version https://example.org", "https:", "https://",
        "https:///etc/passwd", "http:/example.org", "market:", "market://", ":https://example.org",
        // White space and control characters: a second argument or a second line to whoever reads it.
        " https://example.org", "https://example.org/ x", "https://example.org/\t", "https://example.org/\n;rm -rf ~",
        "https://example.org/\r\nX-Injected: 1", std::string("https://exa\0mple.org/", 21), "https://example.org/\x7f",
        "https://example.org/\x1b[2J",
        // Longer than any store or privacy page.
        "https://example.org/" + std::string(5000, 'a'), "https://" + std::string(100000, 'b') + ".example",
        "market://details?id=" + std::string(4100, 'c'),
    });
}

// Characters that no address holds as they are (RFC 3986 has them percent-encoded), among them the
// shell's own: a link carrying them was not written for a browser.
TEST(HostileLinks, ShellMetacharactersOutsideAddressesAreNeverOpened) {
    ExpectNoneOpened({
        "https://example.org/`reboot`", "https://example.org/a|nc$IFS\"evil\"$IFS\"1\"", "https://example.org/a<b",
        "https://example.org/a>b", "https://example.org/a\\b", "https://example.org/\"quoted\"",
        "https://example.org/${HOME}", "https://example.org/a^b", "market://details?id=x`id`",
        "https://ex\xc3\xa4mple.org/",  // raw UTF-8: an address from the feed arrives encoded
    });
}

// A FIFO the fake opener writes its arguments to; the test reads it with a time limit instead of
// sleeping for the opener to run.
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rb-opener-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fifo_ = dir_ / "args";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        // It writes how many arguments it got, then each one, NUL-terminated: nothing is evaluated.
        const fs::path opener = dir_ / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\n{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; "
                                 "printf 'end-of-arguments\\0'; } > '"
                              << fifo_.string() << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), 1);
        marker_ = dir_ / "ran";
    }
    void TearDown() override {
        if (fd_ >= 0) ::close(fd_);
        ::setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }
    // The arguments the opener received, or an empty list when it did not run within 10 s. The FIFO
    // is opened for reading and writing, so opening never waits; the opener's last record ends a call.
    std::vector<std::string> Received() {
        if (fd_ < 0) fd_ = ::open(fifo_.c_str(), O_RDWR | O_NONBLOCK);
        static const std::string kEnd = std::string("end-of-arguments") + '\0';
        while (buf_.find(kEnd) == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return {};
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) buf_.append(chunk, static_cast<size_t>(n));
        }
        const size_t stop = buf_.find(kEnd);
        std::vector<std::string> out;
        for (size_t at = 0; at < stop;) {
            const size_t end = buf_.find('\0', at);
            out.push_back(buf_.substr(at, end - at));
            at = end + 1;
        }
        buf_.erase(0, stop + kEnd.size());
        return out;
    }
    int fd_ = -1;
    std::string buf_;
    fs::path dir_, fifo_, marker_;
    std::string oldPath_;
};

TEST_F(FakeOpener, AnAddressThatPassesReachesTheOpenerAsOneArgumentAsWritten) {
    std::unique_ptr<PlatformBackend> backend = CreateSdlPlatformBackend(nullptr);
    const std::string m = marker_.string();
    // Characters that addresses may hold and a shell would act on. Without a shell they are text.
    const std::vector<std::string> links = {
        "https://example.org/privacy?x=$(touch$IFS" + m + ")",
        "https://example.org/a;touch$IFS" + m,
        "market://details?id=com.example&&touch$IFS" + m + "&referrer='$(id)'",
        "http://example.org/*?(a)!,+",
    };
    for (const std::string& link : links) {
        ASSERT_TRUE(Platform::IsAllowedUrl(link)) << link;
        std::string why;
        ASSERT_TRUE(backend->OpenUrl(link, &why)) << link << ": " << why;
        const std::vector<std::string> got = Received();
        ASSERT_EQ(got.size(), 2u) << link;
        EXPECT_EQ(got[0], "1") << link;
        EXPECT_EQ(got[1], link);
    }
    EXPECT_FALSE(fs::exists(marker_));
}

}  // namespace
}  // namespace rb
