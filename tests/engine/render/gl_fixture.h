#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/sdl_window.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/renderer.h"

namespace rb::testing {

// gl_test_support.cpp: keeps the GL driver's modules loaded so leak reports can name them.
void KeepGlDriverLoaded();

// A fresh engine whose renderer draws with GL into an offscreen surface of the given size. Skips
// the test, saying why, on machines where no GL context can be made.
class GlTest : public ::testing::Test {
protected:
    void StartGl(int width, int height, const GlBackendOptions& options = {}) {
        std::string err;
        WindowDesc d;
        d.title = "render test";
        d.width = width;
        d.height = height;
        d.offscreen = true;
        d.resizable = false;
        d.vsync = false;
        window_ = SdlWindow::Create(d, &err);
        if (!window_) GTEST_SKIP() << "no offscreen GL context on this machine: " << err;
        KeepGlDriverLoaded();
        auto backend = CreateGlBackend(*window_, &err, options);
        if (!backend) GTEST_SKIP() << "the GL backend cannot start here: " << err;
        engine_ = std::make_unique<Engine>();
        renderer().SetBackend(std::move(backend));
    }
    void TearDown() override {
        engine_.reset();  // GL objects go while the context still exists
        window_.reset();
    }
    Renderer& renderer() { return engine_->System<Renderer>(); }
    Scene& scene() { return engine_->activeScene(); }

    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace rb::testing
