#pragma once
// An engine whose renderer draws with GL into an offscreen surface, for the benchmarks that time
// real frames. ok() is false, with error() saying why, on machines where no GL context can be made.
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/renderer.h"

namespace rb::bench {

struct Offscreen {
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<Engine> engine;
    std::string error;

    explicit Offscreen(int width = 64, int height = 64, const GlBackendOptions& options = {}) {
        WindowDesc d;
        d.width = width;
        d.height = height;
        d.offscreen = true;
        d.vsync = false;
        d.resizable = false;
        window = SdlWindow::Create(d, &error);
        if (!window) return;
        auto backend = CreateGlBackend(*window, &error, options);
        if (!backend) {
            window.reset();
            return;
        }
        engine = std::make_unique<Engine>();
        engine->System<Renderer>().SetBackend(std::move(backend));
    }
    ~Offscreen() {
        engine.reset();  // GL objects go while the context still exists
        window.reset();
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;
    bool ok() const { return engine != nullptr; }
    Renderer& renderer() { return engine->System<Renderer>(); }
};

}  // namespace rb::bench
