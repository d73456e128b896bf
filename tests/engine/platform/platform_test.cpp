// Platform operations without a display: the address check, the recorded calls, quitting, the data
// folders, and the SDL input and sound backends fed with made-up events.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_source.h"
#include "engine/audio/sdl_mixer.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/data_folder_lock.h"
#include "engine/platform/platform.h"

using namespace rb;
namespace fs = std::filesystem;

namespace {

// Appends one text entry per backend call to a list the test owns, so a test can check which calls
// came through and in what order. The list is borrowed by pointer, so it has to exist for as long
// as calls arrive.
struct FakeBackend : PlatformBackend {
    std::vector<std::string>* log;
    explicit FakeBackend(std::vector<std::string>* l) : log(l) {}
    bool OpenUrl(const std::string& url, std::string*) override {
        log->push_back("open " + url);
        return true;
    }
    void SetKeepScreenAwake(bool a) override { log->push_back(a ? "awake" : "sleep"); }
    void SetCursorLocked(bool l) override { log->push_back(l ? "lock" : "unlock"); }
    void SetCursorVisible(bool v) override { log->push_back(v ? "show" : "hide"); }
    bool SetClipboardText(const std::string& text, std::string* error) override {
        // Logged before the outcome is decided, so a failing copy still leaves an entry. The error
        // pointer may be null and is written only on failure.
        log->push_back("clipboard " + text);
        if (clipboardFails && error) *error = "no clipboard";
        return !clipboardFails;
    }
    bool clipboardFails = false;
};

TEST(Platform, OnlyWebAndStoreAddressesAreOpened) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // Accepted are http, https and market, with the scheme in either case. The refused rows cover
    // other schemes, text that a command line could take for an option, blanks and line breaks
    // inside the address, a missing host, a missing scheme and the empty string.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://example.org/a?b=c#d", true},
        {"market://details?id=com.example.game", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"ftp://example.org", false},
        {"-h", false},
        {"--help https://example.org", false},
        {"https://exa mple.org", false},
        {"https://example.org/\n; rm -rf ~", false},
        {"https:", false},
        {"https:///path-without-host", false},
        {"example.org", false},
        {"", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(Platform::IsAllowedUrl(c.url, &why), c.allowed) << c.url;
        // A refusal has to come with a reason; for accepted addresses the text is not looked at.
        if (!c.allowed) {
            EXPECT_FALSE(why.empty()) << c.url;
        }
    }
    Engine engine;
    std::vector<std::string> log;
    Platform& p = engine.System<Platform>();
    p.SetBackend(std::make_unique<FakeBackend>(&log));
    // Installing a backend already makes calls on it, because the current screen and cursor wishes
    // are passed on. Emptying the log leaves only what the test triggers itself.
    log.clear();
    EXPECT_TRUE(Application::OpenURL("https://example.org/store"));
    std::string err;
    EXPECT_FALSE(p.OpenUrl("file:///etc/passwd", &err));
    EXPECT_NE(err.find("file"), std::string::npos);
    // Two addresses were tried but both lists hold one: the refused file address reached neither
    // the backend nor the record of opened addresses.
    EXPECT_EQ(log, std::vector<std::string>{"open https://example.org/store"});
    EXPECT_EQ(p.openedUrls(), std::vector<std::string>{"https://example.org/store"});
}

// A share puts its text on the clipboard and says whether it got there, so the menu tells the player
// only what really happened; every message is recorded either way.
TEST(Platform, SharedTextGoesToTheClipboardAndFailuresAreReported) {
    Engine engine;
    std::vector<std::string> log;
    Platform& p = engine.System<Platform>();
    auto backend = std::make_unique<FakeBackend>(&log);
    // Taken before ownership moves into the platform, so the test can still switch the failure on
    // later. It stays valid while the platform keeps this backend.
    FakeBackend* fake = backend.get();
    p.SetBackend(std::move(backend));
    log.clear();
    EXPECT_TRUE(p.ShareText("text/plain", "Subject", "https://example.org/game"));
    // Only the text itself is copied; the subject and type go into the record of shares.
    EXPECT_EQ(log, std::vector<std::string>{"clipboard https://example.org/game"});
    std::string err;
    fake->clipboardFails = true;
    EXPECT_FALSE(p.ShareText("text/plain", "Subject", "again", &err));
    EXPECT_EQ(err, "no clipboard");
    EXPECT_FALSE(p.ShareText("text/plain", "Subject", "", &err));  // an unset link shares nothing
    // Three shares, two log entries: "again" reached the clipboard call and failed there, while
    // the empty text was turned away before it. The false result alone would not show this, since
    // the clipboard is still set to fail.
    EXPECT_EQ(log.size(), 2u);
    ASSERT_EQ(p.sharedTexts().size(), 3u);
    EXPECT_EQ(p.sharedTexts()[0].subject, "Subject");
    EXPECT_EQ(p.sharedTexts()[0].type, "text/plain");
}

TEST(Platform, ScreenCursorAndQuitReachTheBackend) {
    Engine engine;
    Platform& p = engine.System<Platform>();
    Application::SetKeepScreenAwake(true);
    Application::SetCursorLocked(true);
    std::vector<std::string> log;
    // A backend installed later takes over the wishes made before it.
    p.SetBackend(std::make_unique<FakeBackend>(&log));
    // "show" was not asked for: the cursor's starting state is handed over too, after the other
    // two wishes and in this fixed order.
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "lock", "show"}));
    Application::SetCursorVisible(false);
    EXPECT_FALSE(p.cursorVisible());
    EXPECT_EQ(log.back(), "hide");
    EXPECT_FALSE(p.quitRequested());
    // Quitting only raises a flag that the main loop can read; the call returns and the test
    // carries on.
    Application::Quit();
    EXPECT_TRUE(p.quitRequested());
}

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // A null value removes the variable for the lifetime of the object. The old value is copied at
    // once, because the pointer from getenv may no longer hold after setenv changes the
    // environment.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        // A variable that was unset before is removed again rather than left behind as an empty
        // one.
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Kept as a pointer and read again in the destructor, so pass a string literal or something
    // else that outlives the object.
    const char* name_;
    // Without a value when the variable was not set, which is different from being set to an empty
    // string.
    std::optional<std::string> old_;
};

TEST(Platform, DataFoldersFollowTheXdgRules) {
    {
        EnvVar data("XDG_DATA_HOME", "/tmp/xdg-data");
        EnvVar config("XDG_CONFIG_HOME", "/tmp/xdg-config");
        EnvVar cache("XDG_CACHE_HOME", "/tmp/xdg-cache");
        EXPECT_EQ(DataFolder(), fs::path("/tmp/xdg-data/ridgeback"));
        // A name passed in replaces the default last folder, "ridgeback".
        EXPECT_EQ(ConfigFolder("other"), fs::path("/tmp/xdg-config/other"));
        EXPECT_EQ(CacheFolder(), fs::path("/tmp/xdg-cache/ridgeback"));
    }
    {
        // Unset or relative values fall back to the home folder.
        EnvVar data("XDG_DATA_HOME", "relative/path");
        EnvVar home("HOME", "/home/player");
        EXPECT_EQ(DataFolder(), fs::path("/home/player/.local/share/ridgeback"));
        EnvVar noCache("XDG_CACHE_HOME", nullptr);
        EXPECT_EQ(CacheFolder(), fs::path("/home/player/.cache/ridgeback"));
    }
}

TEST(Platform, EnsureFolderMakesParentsAndRefusesFiles) {
    const fs::path root = fs::temp_directory_path() / "rb_platform_test";
    // The folder name is the same on every run, so leftovers from an aborted one must go first.
    fs::remove_all(root);
    std::string err;
    EXPECT_TRUE(EnsureFolder(root / "a" / "b", &err)) << err;
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    EXPECT_TRUE(EnsureFolder(root / "a" / "b"));  // already there
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the next check tries to use its path as a folder.
    std::ofstream(root / "file") << "x";
    EXPECT_FALSE(EnsureFolder(root / "file", &err));
    EXPECT_NE(err.find("not a folder"), std::string::npos);
    fs::remove_all(root);
}

// ---- One game per data folder

class DataFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs that go on at the same time out of each other's folders.
        dir_ = fs::temp_directory_path() / ("rb_lock_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have taken write permission away, and without it an ordinary user could not
        // delete the contents. The top folder is opened up first, then each entry before the
        // iterator steps into it.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(DataFolderLockTest, OneHolderAtATimeAndADeadHolderNeverBlocks) {
    using S = DataFolderLock::Status;
    DataFolderLock::Attempt first = DataFolderLock::Acquire(dir_);
    ASSERT_EQ(first.status, S::Held) << first.reason;
    // The same process is refused as well, so the lock belongs to the one who acquired it and not
    // to the process. Plain fcntl record locks would let a process in twice.
    const DataFolderLock::Attempt second = DataFolderLock::Acquire(dir_);
    EXPECT_EQ(second.status, S::Busy);
    EXPECT_EQ(second.holder, static_cast<long>(::getpid()));
    EXPECT_EQ(second.lock, nullptr);
    // Destroying the lock object is what releases the folder.
    first.lock.reset();
    DataFolderLock::Attempt again = DataFolderLock::Acquire(dir_);
    ASSERT_EQ(again.status, S::Held);
    // Must be let go before the fork, or the child would find the folder busy and report 'n'.
    again.lock.reset();

    // A holder killed outright: the kernel drops its lock with it.
    int ready[2];
    // The child sends one byte after its attempt, so the parent does not test the folder before
    // the lock is taken.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Held in a named variable so that the lock lives on through the pause until the process
        // is killed; no destructor gets to release it.
        const DataFolderLock::Attempt held = DataFolderLock::Acquire(dir_);
        const char ok = held.status == S::Held ? 'y' : 'n';
        // _exit ends the child without running the exit handlers and buffered output it inherited
        // from the test program.
        if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    // This read is the wait for the child. The parent's own write end is closed by now, so a child
    // that dies early gives a result of 0 and a failed check instead of a hang.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y');
    const DataFolderLock::Attempt whileHeld = DataFolderLock::Acquire(dir_);
    EXPECT_EQ(whileHeld.status, S::Busy);
    EXPECT_EQ(whileHeld.holder, static_cast<long>(holder));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // The waitpid above makes sure the holder is really gone; the signal alone does not mean that
    // its files are closed yet.
    EXPECT_EQ(DataFolderLock::Acquire(dir_).status, S::Held);
}

TEST_F(DataFolderLockTest, ProgramsTheGameStartsDoNotCarryTheLock) {
    DataFolderLock::Attempt held = DataFolderLock::Acquire(dir_);
    ASSERT_EQ(held.status, DataFolderLock::Status::Held);
    // An address opener (and the browser it starts) can outlive the game.
    pid_t opener = 0;
    // The argument list takes non-const char pointers, hence arrays instead of literals.
    char arg0[] = "sleep", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    // Started while the lock is held, so a descriptor that is not closed on exec would pass to the
    // sleeping program and could keep the folder locked.
    ASSERT_EQ(::posix_spawnp(&opener, "sleep", nullptr, nullptr, argv, environ), 0);
    held.lock.reset();
    // Tried while the other program is still running. The result is stored first and checked after
    // that program has been killed and reaped.
    const DataFolderLock::Status after = DataFolderLock::Acquire(dir_).status;
    ::kill(opener, SIGKILL);
    ::waitpid(opener, nullptr, 0);
    EXPECT_EQ(after, DataFolderLock::Status::Held);
}

// What a player who may not write the folders gets; "" when every check held.
std::string ReadOnlyLockChecks(const fs::path& fresh, const fs::path& existing) {
    // Problems are collected as text instead of test expectations, because this may run in a
    // forked child, where a failed expectation would not count in the parent's result.
    std::string failed;
    const DataFolderLock::Attempt none = DataFolderLock::Acquire(fresh);
    if (none.status != DataFolderLock::Status::Unavailable) failed += "a fresh read-only folder was not unavailable; ";
    if (none.reason.find(DataFolderLock::kFileName) == std::string::npos) failed += "reason '" + none.reason + "'; ";
    DataFolderLock::Attempt held = DataFolderLock::Acquire(existing);
    if (held.status != DataFolderLock::Status::Held) failed += "an existing lock file was not locked: " + held.reason + "; ";
    // The lock from the attempt above is still alive here, so this one has to meet it.
    if (DataFolderLock::Acquire(existing).status != DataFolderLock::Status::Busy) failed += "a second lock was not refused; ";
    return failed;
}

TEST_F(DataFolderLockTest, AReadOnlyFolderLocksWithAnExistingFileAndIsOtherwiseUnavailable) {
    const fs::path fresh = dir_ / "fresh";
    const fs::path existing = dir_ / "existing";
    fs::create_directories(fresh);
    fs::create_directories(existing);
    // The result is a temporary: its lock is released at the end of the statement, and just the
    // file remains.
    DataFolderLock::Acquire(existing);  // leaves its file behind
    // 0555 allows listing and entering but no writing, so no lock file can be created in the fresh
    // folder.
    for (const fs::path& p : {dir_, fresh, existing}) fs::permissions(p, fs::perms(0555));
    // The file cannot be written either, so locking has to work with read access alone.
    fs::permissions(existing / DataFolderLock::kFileName, fs::perms(0444));
    if (::geteuid() != 0) {
        EXPECT_EQ(ReadOnlyLockChecks(fresh, existing), "");
        return;
    }
    // Folder permissions do not stop root: the checks run as "nobody".
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(result[0]);
        // The group has to change first: once the user id is no longer root, setgid would be
        // refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        const std::string failed = ReadOnlyLockChecks(fresh, existing);
        // When every check held, the text is empty: 0 bytes are written, 0 equals the size, and
        // the child exits with 0. Failed checks also exit with 0, as the text carries them; 4
        // means the text did not get through.
        const bool sent = ::write(result[1], failed.data(), failed.size()) == static_cast<ssize_t>(failed.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(result[1]);
    std::string failed;
    char buf[256];
    // Ends at end of file, which comes only because the parent closed its own write end. Reading
    // before waitpid also keeps a child with a long message from blocking on a full pipe.
    for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) failed.append(buf, static_cast<size_t>(n));
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked before the text, since a child that could not change its user sends nothing and
    // would look like a pass.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(failed, "");
}

// ---- SDL input, fed with events made here (no window needed)

SDL_Event Key(SDL_Keycode k, bool down, bool repeat = false) {
    // Zeroed, so fields not set below, such as the modifiers, hold nothing left over from the
    // stack.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(SdlInput, KeysByTheirSdlNames) {
    Engine engine;
    InputSystem& in = engine.System<InputSystem>();
    SdlInput sdl(in);
    // The spelled-out pair on the first entry fixes the element type for the bare braces after it.
    for (auto [key, name] : {std::pair{SDLK_w, "W"}, {SDLK_UP, "Up"}, {SDLK_SPACE, "Space"}, {SDLK_ESCAPE, "Escape"}}) {
        EXPECT_TRUE(sdl.HandleEvent(Key(key, true)));
        EXPECT_TRUE(in.GetKey(name)) << name;
    }
    // Held keys were visible at once above; whether a key went down is asked after a frame has
    // run.
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown("w"));
    // Both W and Up are held here, yet the axis stays at 1 instead of adding up to 2.
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    sdl.HandleEvent(Key(SDLK_w, true, true));  // auto-repeat changes nothing
    sdl.HandleEvent(Key(SDLK_UP, false));
    EXPECT_TRUE(in.GetKey("W"));
    EXPECT_FALSE(in.GetKey("Up"));
    // Losing focus lets go of everything still held.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No key-up events are sent for W and Space; the focus event alone has to release them.
    sdl.HandleEvent(focus);
    EXPECT_FALSE(in.GetKey("W"));
    EXPECT_FALSE(in.GetKey("Space"));
}

TEST(SdlInput, MouseAndFingersBecomePointersFromTheLowerLeft) {
    Engine engine;
    InputSystem& in = engine.System<InputSystem>();
    SdlInput sdl(in);
    sdl.SetWindowSizes({640, 360}, {1280, 720});  // a HiDPI window: two pixels per window unit
    std::vector<PointerInput> got;
    sdl.SetPointerSink([&](const PointerInput& p) { got.push_back(p); });
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 100;
    down.button.y = 60;
    sdl.HandleEvent(down);
    ASSERT_EQ(got.size(), 1u);
    // The mouse has its own id of -1, apart from fingers, which count from 0.
    EXPECT_EQ(got[0].id, -1);
    EXPECT_EQ(got[0].phase, PointerPhase::Down);
    // The point (100, 60) doubles to (200, 120) in pixels. SDL measures y from the top, so it is
    // flipped against the height: 720 - 120 = 600.
    EXPECT_EQ(got[0].position, glm::vec2(200, 720 - 120));
    EXPECT_TRUE(in.GetKey("Mouse0"));
    SDL_Event right = down;
    right.button.button = SDL_BUTTON_RIGHT;
    sdl.HandleEvent(right);
    EXPECT_EQ(got.size(), 1u);  // only the left button is the pointer
    EXPECT_TRUE(in.GetKey("Mouse1"));

    // Two fingers get ids 0 and 1; a lifted finger's id is free again.
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        // SDL's finger ids are arbitrary numbers, and its finger positions are fractions of the
        // window from 0 to 1.
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    got.clear();
    sdl.HandleEvent(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f));
    sdl.HandleEvent(finger(SDL_FINGERDOWN, 78, 0.1f, 0.1f));
    sdl.HandleEvent(finger(SDL_FINGERUP, 77, 0.5f, 0.25f));
    sdl.HandleEvent(finger(SDL_FINGERDOWN, 79, 0.9f, 0.9f));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].id, 0);
    // 0.5 of 1280 is 640; 0.25 of 720 is 180 from the top, which makes 540 from the bottom.
    EXPECT_EQ(got[0].position, glm::vec2(640, 540));
    EXPECT_EQ(got[1].id, 1);
    EXPECT_EQ(got[2].phase, PointerPhase::Up);
    // Finger 77 was lifted, so finger 79 takes over its id 0 while finger 78 still holds 1.
    EXPECT_EQ(got[3].id, 0);
    // Touches also arrive as mouse events from SDL; those are left out.
    SDL_Event synthetic = down;
    synthetic.button.which = SDL_TOUCH_MOUSEID;
    got.clear();
    sdl.HandleEvent(synthetic);
    EXPECT_TRUE(got.empty());
}

TEST(SdlInput, ControllerSticksTriggersAndButtons) {
    Engine engine;
    InputSystem& in = engine.System<InputSystem>();
    SdlInput sdl(in);
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    // The top of SDL's axis range, which has to come out as exactly 1.
    axis.caxis.value = 32767;
    sdl.HandleEvent(axis);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
    // About 0.09 of the full range; it must read as 0 and also replace the earlier full
    // deflection.
    axis.caxis.value = 3000;  // inside the deadzone
    sdl.HandleEvent(axis);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL's vertical stick axis grows downwards, so the sign is turned around: the lowest value
    // gives +1.
    axis.caxis.value = -32767;  // stick pushed away: forward
    sdl.HandleEvent(axis);
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_UP;
    sdl.HandleEvent(button);
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    sdl.HandleEvent(button);
    engine.Frame();
    EXPECT_TRUE(in.GetGamepadButtonDown("DPadUp"));
    EXPECT_TRUE(in.GetGamepadButtonDown("A"));
}

// Look-ups answer in any case; a pad button is its own key, apart from the keyboard key of its name.
TEST(InputSystemLookUps, KeysAndButtonsInAnyCase) {
    Engine engine;
    InputSystem& in = engine.System<InputSystem>();
    // State is set directly here, without SDL events in between.
    in.SetKey("Space", true);
    in.SetGamepadButton("DPadUp", true);
    in.SetGamepadAxis("LeftX", 1.0f);
    engine.Frame();
    struct Case {
        const char* what;
        bool got, want;
    };
    // "Spac" and "DPad" are beginnings of held names and must not match: a look-up compares the
    // whole name. As a key, a pad button is found under "Pad" plus its name.
    const Case cases[] = {
        {"key, other case", in.GetKey("sPACE"), true},
        {"key went down", in.GetKeyDown("SPACE"), true},
        {"unheld key", in.GetKey("Spac"), false},
        {"button, other case", in.GetGamepadButton("dpadup"), true},
        {"button went down", in.GetGamepadButtonDown("DPADUP"), true},
        {"button as its key", in.GetKey("PadDPadUp"), true},
        {"button's name as a key", in.GetKey("DPadUp"), false},
        {"key as a button", in.GetGamepadButton("Space"), false},
        {"a shorter button", in.GetGamepadButton("DPad"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_FLOAT_EQ(in.GetGamepadAxis("leftx"), 1.0f);
    // An axis that never got a value reads as 0.
    EXPECT_FLOAT_EQ(in.GetGamepadAxis("LeftY"), 0.0f);
    // One more frame ends the "went down" state, while the button itself stays held.
    engine.Frame();
    EXPECT_FALSE(in.GetGamepadButtonDown("DPadUp"));
    EXPECT_TRUE(in.GetGamepadButton("DPadUp"));
}

// ---- sound

TEST(SdlAudio, AMissingDeviceLeavesTheGameSilentAndOnTime) {
    // Override priority beats an SDL_AUDIODRIVER setting in the environment. The hint is reset
    // right after opening so that it does not reach later tests.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    std::string why;
    auto mixer = SdlAudioMixer::Open(&why);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    // Opening hands back a usable mixer even on failure; hasDevice and the reason tell the
    // difference.
    ASSERT_NE(mixer, nullptr);
    EXPECT_FALSE(mixer->hasDevice());
    EXPECT_FALSE(why.empty());
    // Time moves clips on as the null mixer does.
    auto clip = AudioClip::Generate("tick", 0.5, 1, 48000, [](int64_t, int) { return 0.0f; });
    std::vector<Voice> voices(1);
    voices[0].id = 1;
    voices[0].clip = clip;
    mixer->Sync(voices, 1.0f, 0.0);
    mixer->Sync(voices, 1.0f, 0.25);
    // The last argument of Sync is the time passed since the previous call: 0.25 s times 48000 is
    // 12000 samples.
    EXPECT_NEAR(voices[0].position, 12000.0, 1.0);
    // The steps add up to 0.55 s, past the clip's 0.5 s, so the voice must be marked as finished.
    mixer->Sync(voices, 1.0f, 0.3);
    EXPECT_TRUE(voices[0].finished);
}

TEST(SdlAudio, TheDummyDriverOpensADevice) {
    // CI and tests run with SDL_AUDIODRIVER=dummy (set by the test runner).
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    std::string why;
    auto mixer = SdlAudioMixer::Open(&why);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    // SDL can be built without the dummy driver, which is no failure of the mixer.
    if (!mixer->hasDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here: " << why;
    EXPECT_EQ(mixer->driver(), "dummy");
    EXPECT_EQ(mixer->outputRate(), 48000);
    EXPECT_EQ(mixer->outputChannels(), 2);
    Engine engine;
    // Ownership moves to the audio system, so the mixer's own properties are checked before this.
    engine.System<AudioSystem>().SetMixer(std::move(mixer));
    engine.RunFrames(3);  // syncing with a live device neither blocks nor fails
}

}  // namespace
