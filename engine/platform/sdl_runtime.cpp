#include "engine/platform/sdl_runtime.h"

#include <SDL2/SDL.h>
#include <cxxabi.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdlib>

#include "engine/audio/audio_source.h"
#include "engine/audio/sdl_mixer.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/dev_gui.h"
#include "engine/render/gl/gl_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_pass.h"
#include "engine/ui/ui_system.h"

namespace rb {

std::unique_ptr<SdlRuntime> SdlRuntime::Start(Engine& engine, const RuntimeDesc& desc, std::string* error) {
    std::unique_ptr<SdlRuntime> rt(new SdlRuntime());
    rt->engine_ = &engine;
    rt->mode_ = desc.mode;
    UiPass::Install(engine);
    UiGamepadNavigation::Install(engine);
    if (desc.mode == DisplayMode::Headless) {
        engine.System<UiSystem>().SetScreenSize(glm::vec2(engine.System<Renderer>().screenSize()));
        return rt;
    }
    std::string err;
    WindowDesc wd = desc.window;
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
    engine.System<Renderer>().SetBackend(std::move(backend));
    engine.System<Platform>().SetBackend(CreateSdlPlatformBackend(rt->window_.get()));
    engine.System<UiSystem>().SetScreenSize(glm::vec2(rt->window_->drawableSize()));

    rt->input_ = std::make_unique<SdlInput>(engine.System<InputSystem>());
    rt->input_->SetWindowSizes(rt->window_->windowSize(), rt->window_->drawableSize());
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
    if (desc.devGui && desc.mode == DisplayMode::Windowed) rt->StartDevGui();
    rt->pump_->AddListener([self](const SDL_Event& ev) { return self->DevGuiEvent(&ev); });
    rt->pump_->AddListener([self](const SDL_Event& ev) { return self->input_->HandleEvent(ev); });

    if (desc.sound) {
        std::string why;
        auto mixer = SdlAudioMixer::Open(&why);
        rt->soundStatus_ = mixer->hasDevice() ? "" : why;
        if (!mixer->hasDevice()) std::fprintf(stderr, "sound: %s; the game runs silent\n", why.c_str());
        engine.System<AudioSystem>().SetMixer(std::move(mixer));
    } else {
        rt->soundStatus_ = "sound off";
    }
    return rt;
}

SdlRuntime::~SdlRuntime() {
    if (!engine_ || mode_ == DisplayMode::Headless) return;
    // Null backends back in first: they must not outlive the device they talk to.
    if (soundStatus_ != "sound off") engine_->System<AudioSystem>().SetMixer(std::make_unique<NullMixer>());
    engine_->System<Renderer>().SetBackend(nullptr);
    engine_->System<Platform>().SetBackend(nullptr);
    if (devGui_) {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (window_) window_->SetBeforeSwap(nullptr);
    input_.reset();
    window_.reset();
}

bool SdlRuntime::PumpEvents() {
    Platform& platform = engine_->System<Platform>();
    if (mode_ == DisplayMode::Headless) return !platform.quitRequested();
    input_->SetWindowSizes(window_->windowSize(), window_->drawableSize());
    pump_->Poll();
    if (devGui_) DevGuiFrame();
    return !platform.quitRequested();
}

// ---- developer panels

namespace {

std::string TypeName(const Component& c) {
    int status = 0;
    char* dem = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && dem ? dem : typeid(c).name();
    std::free(dem);
    if (out.rfind("rb::", 0) == 0) out = out.substr(4);
    return out;
}

void ObjectNode(GameObject& g) {
    ImGui::PushID(&g);
    const auto& kids = g.transform().children();
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    bool active = g.activeSelf();
    if (ImGui::Checkbox("##active", &active)) g.SetActive(active);
    ImGui::SameLine();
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
        for (Transform* k : std::vector<Transform*>(kids)) ObjectNode(k->gameObject());
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void Inspector(Engine& engine) {
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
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
        for (Scene* s : {&engine.activeScene(), &engine.persistentScene()}) {
            if (ImGui::TreeNodeEx(s->name().c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                for (GameObject* g : std::vector<GameObject*>(s->roots())) ObjectNode(*g);
                ImGui::TreePop();
            }
        }
    }
    ImGui::End();
}

}  // namespace

void SdlRuntime::StartDevGui() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written into the working folder
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window_->handle(), window_->glContext()) ||
        !ImGui_ImplOpenGL3_Init(window_->isGles() ? "#version 300 es" : "#version 330 core")) {
        ImGui::DestroyContext();
        return;
    }
    devGui_ = true;
    window_->SetBeforeSwap([this] {
        if (!devGuiFrame_) return;
        devGuiFrame_ = false;
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    });
}

bool SdlRuntime::DevGuiEvent(const void* event) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(event);
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat) {
        DevGui& gui = engine_->System<DevGui>();
        gui.visible = !gui.visible;
        return true;
    }
    if (!devGui_) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (!engine_->System<DevGui>().visible) return false;
    const ImGuiIO& io = ImGui::GetIO();
    const bool mouse = e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                       e.type == SDL_MOUSEWHEEL;
    const bool keys = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
    // Releases always reach the game, so nothing stays held down behind a panel.
    if (e.type == SDL_MOUSEBUTTONUP || e.type == SDL_KEYUP) return false;
    return (mouse && io.WantCaptureMouse) || (keys && io.WantCaptureKeyboard);
}

void SdlRuntime::DevGuiFrame() {
    DevGui& gui = engine_->System<DevGui>();
    if (!gui.visible) return;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    Inspector(*engine_);
    for (const auto& p : std::vector<DevGui::Entry>(gui.panels())) p.panel();
    ImGui::Render();
    devGuiFrame_ = true;
}

}  // namespace rb
