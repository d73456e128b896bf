#include "app/display.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace rb::app {

std::string Display::ModulePath() {
    // Beside the program in a build folder; installed, in the game's own library folder
    // (<prefix>/lib/<arch>/ridgeback), found from the program's folder like its data.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : self.parent_path();
    const std::filesystem::path beside = dir / "ridgeback-display.so";
    if (std::filesystem::exists(beside, ec)) return beside.string();
    return (dir / RB_DISPLAY_FROM_BIN / "ridgeback-display.so").lexically_normal().string();
}

std::unique_ptr<Display> Display::Start(Engine& engine, const RuntimeDesc& desc, std::string* error) {
    const std::string path = ModulePath();
    // Kept loaded for the process's life: SDL's and the driver's threads and exit handlers stay.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        const char* why = dlerror();
        if (error) *error = "the display module " + path + " cannot be loaded: " + (why ? why : "unknown");
        return nullptr;
    }
    using StartFn = void* (*)(Engine*, const RuntimeDesc*, std::string*);
    auto start = reinterpret_cast<StartFn>(dlsym(lib, "rb_display_start"));
    std::unique_ptr<Display> d(new Display());
    d->pump_ = reinterpret_cast<bool (*)(void*)>(dlsym(lib, "rb_display_pump"));
    d->stop_ = reinterpret_cast<void (*)(void*)>(dlsym(lib, "rb_display_stop"));
    d->vsync_ = reinterpret_cast<bool (*)(void*)>(dlsym(lib, "rb_display_vsync"));
    if (!start || !d->pump_ || !d->stop_ || !d->vsync_) {
        if (error) *error = "the display module " + path + " is not this program's";
        return nullptr;
    }
    d->mode_ = desc.mode;
    d->runtime_ = start(&engine, &desc, error);
    if (!d->runtime_) return nullptr;
    return d;
}

Display::~Display() {
    if (runtime_) stop_(runtime_);
}

bool Display::PumpEvents() { return pump_(runtime_); }

}  // namespace rb::app
