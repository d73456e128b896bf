/*
 * Joins one engine to a window, its input and sound, and the developer panels, and takes them
 * apart again. Start builds the parts in order of dependence: the window, the GL backend made on
 * it, then the input, event and sound parts that report to the engine's systems. In each frame
 * PumpEvents handles input and lays out the panels, but they are drawn only in the hook that runs
 * just before the window's swap. That hook also fills the ShownFrame which WithShownFrame reads
 * from, so that screenshots match the window. Teardown has to go the other way, because the engine
 * holds objects that use the window and its GL context.
 */
#include "engine/platform/sdl_runtime.h"

#include <SDL2/SDL.h>
#include <cxxabi.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#ifdef RB_GLES
#include <GLES3/gl3.h>
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <cstdlib>
#include <cstring>

#include "engine/audio/audio_source.h"
#include "engine/audio/sdl_mixer.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/dev_gui.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_pass.h"
#include "engine/ui/ui_system.h"

namespace rb {

// The runtime is owned by rt from the first line, so an early return on failure runs the
// destructor on a half-built object. That is why the destructor checks window_ and devGui_ before
// using them.
std::unique_ptr<SdlRuntime> SdlRuntime::Start(Engine& engine, const RuntimeDesc& desc, std::string* error) {
    std::unique_ptr<SdlRuntime> rt(new SdlRuntime());
    rt->engine_ = &engine;
    rt->mode_ = desc.mode;
    // Both installs come before the headless return, so they take place in all display modes.
    UiPass::Install(engine);
    UiGamepadNavigation::Install(engine);
    if (desc.mode == DisplayMode::Headless) {
        // Without a window to measure, the UI takes its size from the renderer.
        engine.System<UiSystem>().SetScreenSize(glm::vec2(engine.System<Renderer>().screenSize()));
        return rt;
    }
    std::string err;
    WindowDesc wd = desc.window;
    // The mode decides this flag, whatever the caller's WindowDesc says.
    wd.offscreen = desc.mode == DisplayMode::Offscreen;
    rt->window_ = SdlWindow::Create(wd, &err);
    if (!rt->window_) {
        if (error) *error = err;
        return nullptr;
    }
    auto backend = CreateGlBackend(*rt->window_, &err);
    if (!backend) {
        if (error) *error = err;
        return nullptr;
    }
    // The wrapping has to happen before the renderer gets the backend, since read-backs through
    // the renderer must pass through the wrapper. StartDevGui also needs window_ to exist, as it
    // hooks into its swap.
    if (desc.devGui && desc.mode == DisplayMode::Windowed) backend = rt->StartDevGui(std::move(backend));
    engine.System<Renderer>().SetBackend(std::move(backend));
    // The platform backend keeps a plain pointer to the window, so it must be replaced before
    // window_ is reset.
    engine.System<Platform>().SetBackend(CreateSdlPlatformBackend(rt->window_.get()));
    engine.System<UiSystem>().SetScreenSize(glm::vec2(rt->window_->drawableSize()));

    rt->input_ = std::make_unique<SdlInput>(engine.System<InputSystem>());
    rt->input_->SetWindowSizes(rt->window_->windowSize(), rt->window_->drawableSize());
    // Offscreen pictures have no devices to ask: the game keeps its headless ways there.
    if (desc.mode == DisplayMode::Windowed) engine.System<InputSystem>().SetTouchScreen(SDL_GetNumTouchDevices() > 0);
    Engine* e = &engine;
    rt->input_->SetPointerSink([e](const PointerInput& p) {
        // The UI follows one pointer: the mouse, or the first finger on the screen.
        if (p.id > 0) return;
        UiSystem& ui = e->System<UiSystem>();
        switch (p.phase) {
            case PointerPhase::Move: ui.PointerMove(p.position); break;
            case PointerPhase::Down: ui.PointerDown(p.position); break;
            case PointerPhase::Up: ui.PointerUp(p.position); break;
            // Far outside every control: the press ends without a click.
            case PointerPhase::Cancel: ui.PointerUp(glm::vec2(-1e6f)); break;
        }
    });

    rt->pump_ = std::make_unique<SdlEventPump>(engine.System<Platform>());
    SdlRuntime* self = rt.get();
    // Order matters: the pump stops at the first listener that returns true, so input used by a
    // panel does not reach the game.
    rt->pump_->AddListener([self](const SDL_Event& ev) { return self->DevGuiEvent(&ev); });
    rt->pump_->AddListener([self](const SDL_Event& ev) { return self->input_->HandleEvent(ev); });

    if (desc.sound) {
        std::string why;
        auto mixer = SdlAudioMixer::Open(&why);
        // A mixer without a device is still installed below; only the status and the message
        // differ.
        rt->soundStatus_ = mixer->hasDevice() ? "" : why;
        if (!mixer->hasDevice()) std::fprintf(stderr, "sound: %s; the game runs silent\n", why.c_str());
        engine.System<AudioSystem>().SetMixer(std::move(mixer));
    } else {
        // The destructor compares against this exact text to learn that no mixer was installed, so
        // the two must change together.
        rt->soundStatus_ = "sound off";
    }
    return rt;
}

SdlRuntime::~SdlRuntime() {
    // A headless run replaced no backends, so there is nothing to put back.
    if (!engine_ || mode_ == DisplayMode::Headless) return;
    // Null backends back in first: they must not outlive the device they talk to.
    if (soundStatus_ != "sound off") engine_->System<AudioSystem>().SetMixer(std::make_unique<NullMixer>());
    engine_->System<Renderer>().SetBackend(nullptr);
    engine_->System<Platform>().SetBackend(nullptr);
    // ShownFrame's destructor deletes GL objects, so the last share must go while the window's
    // context still exists. The wrapped backend holds the other share, which is why the renderer's
    // backend is replaced first.
    shownFrame_.reset();
    if (devGui_) {
        // ImGui's GL part frees its objects in the window's context, and both parts need the ImGui
        // context, so that one is destroyed last.
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    // The hook captures this runtime and calls ImGui, which is gone by now.
    if (window_) window_->SetBeforeSwap(nullptr);
    input_.reset();
    window_.reset();
}

bool SdlRuntime::PumpEvents() {
    Platform& platform = engine_->System<Platform>();
    if (mode_ == DisplayMode::Headless) return !platform.quitRequested();
    // Both sizes are read anew on each call, before the events are handled, since the window can
    // be resized or go full screen between frames.
    input_->SetWindowSizes(window_->windowSize(), window_->drawableSize());
    pump_->Poll();
    // Comes after Poll so that the panels are laid out with the input that has just arrived.
    if (devGui_) DevGuiFrame();
    return !platform.quitRequested();
}

// ---- developer panels

namespace {

// Turns the runtime type into a readable name by demangling it, and falls back to the raw name if
// that fails. For example "N2rb9TransformE" becomes "rb::Transform", and dropping the first four
// characters leaves "Transform".
std::string TypeName(const Component& c) {
    int status = 0;
    char* dem = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && dem ? dem : typeid(c).name();
    // The demangler allocates its result with malloc and leaves it to the caller; on failure the
    // pointer is null, which free accepts.
    std::free(dem);
    if (out.rfind("rb::", 0) == 0) out = out.substr(4);
    return out;
}

// Draws one object's row and, while it is open, its values and then its children by recursion.
// Edits are written back only when a widget reports a change, so merely showing an object does not
// alter it.
void ObjectNode(GameObject& g) {
    // The labels "##active" and "node" are the same for each object; the address as ID keeps their
    // click and open states apart.
    ImGui::PushID(&g);
    const auto& kids = g.transform().children();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    bool active = g.activeSelf();
    if (ImGui::Checkbox("##active", &active)) g.SetActive(active);
    ImGui::SameLine();
    // The state is asked for again at the pop below. Nothing between the two changes it, since
    // SetActive has already run, so pushes and pops stay balanced.
    if (!g.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
    const bool open = ImGui::TreeNodeEx("node", flags, "%s", g.name().c_str());
    if (!g.activeInHierarchy()) ImGui::PopStyleColor();
    if (open) {
        Transform& t = g.transform();
        glm::vec3 p = t.localPosition(), r = t.localEulerAngles(), s = t.localScale();
        if (ImGui::DragFloat3("position", &p.x, 0.05f)) t.SetLocalPosition(p);
        if (ImGui::DragFloat3("rotation", &r.x, 0.5f)) t.SetLocalEulerAngles(r);
        if (ImGui::DragFloat3("scale", &s.x, 0.01f)) t.SetLocalScale(s);
        ImGui::TextDisabled("tag %s, layer %d", g.tag().c_str(), g.layer());
        for (Component* c : g.components()) ImGui::BulletText("%s", TypeName(*c).c_str());
        // Walks a copy of the list, because a child's checkbox calls SetActive in mid-walk and a
        // change to the real list would break the iteration.
        for (Transform* k : std::vector<Transform*>(kids)) ObjectNode(k->gameObject());
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void Inspector(Engine& engine) {
    // Top right: tuning panels keep the top-left corner.
    ImGui::SetNextWindowPos(ImVec2(ImGui::GetIO().DisplaySize.x - 10, 10), ImGuiCond_FirstUseEver, ImVec2(1, 0));
    // With no ini file kept, the first-use position and size apply once per run; after that the
    // window stays where the user puts it.
    ImGui::SetNextWindowSize(ImVec2(420, 560), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene (F1)")) {
        Renderer& r = engine.System<Renderer>();
        const FrameStats& st = r.stats();
        ImGui::Text("%.1f fps   %d draws   %d culled   %d lights", static_cast<double>(ImGui::GetIO().Framerate), st.backend.drawCalls,
                    st.culled, st.lights);
        int q = r.qualityLevel();
        const auto& levels = r.qualityLevels();
        if (ImGui::BeginCombo("quality", levels[static_cast<size_t>(q)].name.c_str())) {
            for (int i = 0; i < static_cast<int>(levels.size()); ++i)
                if (ImGui::Selectable(levels[static_cast<size_t>(i)].name.c_str(), i == q)) r.SetQualityLevel(i);
            ImGui::EndCombo();
        }
        float scale = static_cast<float>(engine.time().timeScale);
        if (ImGui::SliderFloat("time scale", &scale, 0.0f, 2.0f)) engine.time().timeScale = scale;
        // Only panels with an on/off setting get a checkbox here; DevGuiFrame calls the panels
        // themselves.
        for (const DevGui::Entry& p : std::vector<DevGui::Entry>(engine.System<DevGui>().panels())) {
            if (!p.onOff) continue;
            ImGui::PushID(p.id);
            bool on = p.onOff.get();
            if (ImGui::Checkbox(p.name.c_str(), &on)) p.onOff.set(on);
            ImGui::PopID();
        }
        for (Scene* s : {&engine.activeScene(), &engine.persistentScene()}) {
            if (ImGui::TreeNodeEx(s->name().c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                for (GameObject* g : std::vector<GameObject*>(s->roots())) ObjectNode(*g);
                ImGui::TreePop();
            }
        }
    }
    // ImGui wants End after each Begin, even when Begin returned false for a collapsed window.
    // TreePop and EndCombo, by contrast, belong only to calls that returned true.
    ImGui::End();
}

}  // namespace

// The window's picture with the developer panels on it. ImGui draws straight into the window once the
// renderer has finished its frame, so the renderer's own read-back would leave the panels out of
// screenshots; while they show, each frame shown is copied here just before the swap.
class ShownFrame {
public:
    ~ShownFrame() {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteRenderbuffers(1, &color_);
    }
    // Makes Read fail until the next Copy, while the GL objects stay for reuse.
    void Forget() { valid_ = false; }

    // Copies the window's back buffer; called just before the swap, when it holds the frame as shown.
    void Copy(glm::ivec2 size) {
        // The renderer's bindings and scissor state are saved here and put back at the end, since
        // this runs in the middle of its swap.
        GLint read = 0, draw = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        // Storage is made on first use and again only when the size changes, so a steady window
        // size costs just the blit.
        if (!fbo_ || size != size_) {
            if (!fbo_) glGenFramebuffers(1, &fbo_);
            if (!color_) glGenRenderbuffers(1, &color_);
            glBindRenderbuffer(GL_RENDERBUFFER, color_);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
            complete_ = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            size_ = size;
        }
        // Without a usable copy, read-backs fall back to the renderer's picture (panels left out).
        valid_ = complete_;
        if (complete_) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
            // The scissor test also clips blits, so a rectangle left over from drawing would cut
            // the copy short.
            glDisable(GL_SCISSOR_TEST);
            glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (scissor) glEnable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    }

    // Reads the last copy into out, which is left untouched when there is no valid copy.
    bool Read(Bitmap& out) const {
        if (!valid_) return false;
        GLint read = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        Bitmap img(size_.x, size_.y);
        std::vector<uint8_t> rows(img.rgba.size());
        // Rows are packed without padding, to match the tight width * 4 layout that the copy below
        // relies on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
        const size_t row = static_cast<size_t>(size_.x) * 4;
        // GL returns the bottom row first while the bitmap starts at the top, so the rows are
        // reversed: at a height of 720, bitmap row 0 comes from GL row 719 and row 719 from GL row
        // 0.
        for (int y = 0; y < size_.y; ++y)
            std::memcpy(img.rgba.data() + static_cast<size_t>(y) * row, rows.data() + static_cast<size_t>(size_.y - 1 - y) * row, row);
        // Alpha left over from blending is not part of what the window shows, so the picture is
        // made opaque.
        for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
        out = std::move(img);
        return true;
    }

private:
    GLuint fbo_ = 0, color_ = 0;
    glm::ivec2 size_{0};
    // Tells whether the framebuffer can be used at size_, and is only worked out again when the
    // storage is remade.
    bool complete_ = false;
    // Tells whether the copy holds the latest swapped frame. It implies complete_, but Forget can
    // clear it while complete_ stays true.
    bool valid_ = false;
};

namespace {

// The window's backend with the developer panels in the frames it reads back; every other call goes
// to the backend it wraps (a call added to RenderBackend needs its forwarding line here too).
class WithShownFrame : public RenderBackend {
public:
    WithShownFrame(std::unique_ptr<RenderBackend> inner, std::shared_ptr<ShownFrame> shown)
        : inner_(std::move(inner)), shown_(std::move(shown)) {}
    std::string name() const override { return inner_->name(); }
    bool drawsPictures() const override { return inner_->drawsPictures(); }
    glm::ivec2 screenSize() const override { return inner_->screenSize(); }
    void BeginFrame(const FrameInfo& frame) override { inner_->BeginFrame(frame); }
    void DrawCamera(const CameraPass& pass) override { inner_->DrawCamera(pass); }
    void DrawOverlay(const OverlayBatch& batch) override { inner_->DrawOverlay(batch); }
    void EndFrame() override { inner_->EndFrame(); }
    bool Blit(const Texture* source, RenderTexture& destination, const Material* material,
              const std::optional<IntRect>& scissor, std::string* error) override {
        return inner_->Blit(source, destination, material, scissor, error);
    }
    bool ClearTexture(RenderTexture& texture, const Color& color, std::string* error) override {
        return inner_->ClearTexture(texture, color, error);
    }
    bool CopyTexels(const RenderTexture& source, const IntRect& rect, RenderTexture& destination, glm::ivec2 to,
                    std::string* error) override {
        return inner_->CopyTexels(source, rect, destination, to, error);
    }
    bool ReadFrame(Bitmap& out, std::string* error) override {
        if (shown_->Read(out)) return true;
        return inner_->ReadFrame(out, error);
    }
    bool ReadTexture(const RenderTexture& texture, std::vector<float>& rgba, std::string* error) override {
        return inner_->ReadTexture(texture, rgba, error);
    }
    bool CompileShader(const Shader& shader, std::string* log) override { return inner_->CompileShader(shader, log); }
    void Finish() override { inner_->Finish(); }
    BackendStats stats() const override { return inner_->stats(); }

private:
    std::unique_ptr<RenderBackend> inner_;
    // Shared with the runtime, whose swap hook fills it while this class reads it.
    std::shared_ptr<ShownFrame> shown_;
};

}  // namespace

std::unique_ptr<RenderBackend> SdlRuntime::StartDevGui(std::unique_ptr<RenderBackend> backend) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written into the working folder
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window_->handle(), window_->glContext()) ||
        !ImGui_ImplOpenGL3_Init(window_->isGles() ? "#version 300 es" : "#version 330 core")) {
        ImGui::DestroyContext();
        return backend;
    }
    // Set only after both ImGui parts have started; PumpEvents, DevGuiEvent and the destructor
    // rely on it before calling ImGui.
    devGui_ = true;
    shownFrame_ = std::make_shared<ShownFrame>();
    // Draws the panels if DevGuiFrame has prepared any since the last swap, then copies the
    // result. Without new panels the old copy is forgotten, so read-backs go to the wrapped
    // backend instead of returning a stale picture.
    window_->SetBeforeSwap([this] {
        if (!devGuiFrame_) {
            shownFrame_->Forget();
            return;
        }
        // Cleared so that one layout is drawn for one swap only.
        devGuiFrame_ = false;
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        shownFrame_->Copy(window_->drawableSize());
    });
    return std::make_unique<WithShownFrame>(std::move(backend), shownFrame_);
}

// Returns true to keep the event from the game's input.
bool SdlRuntime::DevGuiEvent(const void* event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    // Key repeats are left out, or holding F1 would make the panels flicker on and off.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) {
        DevGui& gui = engine_->System<DevGui>();
        gui.visible = !gui.visible;
        return true;
    }
    if (!devGui_) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (!engine_->System<DevGui>().visible) return false;
    // ImGui works these wishes out in NewFrame, so they reflect the panels as last laid out.
    const ImGuiIO& io = ImGui::GetIO();
    const bool mouse = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                       e.type == SDL_MOUSEWHEEL;
    const bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    // Releases always reach the game, so nothing stays held down behind a panel.
    if (e.type == SDL_MOUSEBUTTONUP || e.type == SDL_KEYUP) return false;
    // Each wish covers only its own kind of event: with the mouse over a panel, a wheel turn stays
    // there, while a key press still reaches the game unless ImGui wants the keyboard too.
    return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

// Lays out the panels for the coming frame. While they are hidden it returns before setting
// devGuiFrame_, which is how the swap hook knows to draw nothing.
void SdlRuntime::DevGuiFrame() {
    DevGui& gui = engine_->System<DevGui>();
    if (!gui.visible) return;
    // ImGui's GL and SDL parts must be readied before NewFrame, which uses the display size and
    // timing that the SDL part supplies.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    Inspector(*engine_);
    // Iterates over a copy, so a panel that changes the panel list while it runs does not upset
    // the loop.
    for (const auto& p : std::vector<DevGui::Entry>(gui.panels())) p.panel();
    // Render only builds the draw lists; the GL calls wait for the swap hook, after the renderer
    // has finished its picture.
    ImGui::Render();
    devGuiFrame_ = true;
}

}  // namespace rb
