// OpenGL backend. Every call here is in both OpenGL 3.3 core and OpenGL ES 3.0 (an ES build only
// swaps the header and the shaders' version line): vertex array objects, framebuffer objects,
// glBlitFramebuffer for multisample resolves, sampler2DShadow, 32-bit indices, gl_VertexID. Beyond
// that only glCopyImageSubData and glTextureBarrier, each used only where the desktop driver says
// it has it (FindExtras), with the 3.3 way beside it.
#include "engine/render/gl/gl_backend.h"

#ifdef RB_GLES
#include <GLES3/gl3.h>
#else
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/engine.h"

namespace rb {

namespace {

// Introspect hands material samplers the units 0 to 14, so the shadow map's unit stays free of
// them.
constexpr GLuint kShadowUnit = 15;  // GLES 3.0 guarantees 16 fragment texture units
// Lights of a pass beyond the eighth are ignored. Raising the limit by one adds four variants per
// shader: with and without shadows, each plain and instanced.
constexpr int kMaxLights = 8;

// Shared by the backend and every GPU object it made: objects that outlive the context (a mesh kept
// in a static) must not call into a dead context.
struct ContextToken {
    // Cleared by the backend's destructor. Resources test it before deleting their GL names,
    // because a mesh or texture may be destroyed later than the backend.
    bool alive = true;
    uint64_t backendId = 0;
};
using Token = std::shared_ptr<ContextToken>;

uint64_t NextBackendId() {
    static uint64_t n = 0;
    return ++n;
}

struct GlMesh : GpuResource {
    Token token;
    GLuint vao = 0, vbo = 0, ibo = 0;
    // 0 means that nothing drawable is uploaded: the mesh is new or MeshFor refused it. Both draw
    // loops skip such a mesh.
    uint64_t version = 0;
    size_t vboBytes = 0, iboBytes = 0;
    ~GlMesh() override {
        // The names went away with the context, so there is nothing left to delete.
        if (!token->alive) return;
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
    }
};

// Serves two kinds of texture: TextureName fills in only tex for ordinary pictures, while
// RenderTarget also makes the framebuffer and, if asked for, the depth buffer.
struct GlTexture : GpuResource {
    Token token;
    GLuint tex = 0;
    uint64_t version = 0;
    // Render textures also have a framebuffer and maybe a depth buffer.
    GLuint fbo = 0, depth = 0;
    // RenderTarget compares these with the wanted size to decide whether the GL objects can be
    // kept.
    int width = 0, height = 0;
    ~GlTexture() override {
        if (!token->alive) return;
        glDeleteTextures(1, &tex);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (depth) glDeleteRenderbuffers(1, &depth);
    }
};

struct Uniform {
    std::string name;
    GLint location = -1;
    GLenum type = 0;
    // Stays -1 for uniforms that are no samplers and for samplers that found no free unit;
    // BindTextures passes over both.
    GLint unit = -1;  // samplers
};

// Locations of the uniforms the engine itself sets. -1 means the linked program does not use that
// name, and the value is then not computed or sent.
struct Builtins {
    GLint model = -1, normalMatrix = -1, view = -1, projection = -1, viewProj = -1, skyInverse = -1, cameraPos = -1;
    GLint time = -1, screen = -1, sunDir = -1, sunColor = -1, ambient = -1, fogColor = -1, fogParams = -1;
    GLint lightCount = -1, lightPos = -1, lightDir = -1, lightColor = -1;
    GLint shadowMatrix = -1, shadowParams = -1;
};

// One compiled variant with its uniform locations and a record of what was last sent to it. GL
// keeps uniform values per program, which is what makes the serials and material fields below
// worth comparing.
struct GlProgram {
    Token token;
    GLuint program = 0;
    // False after a failed compile or link. The failed program stays in its slot, so the same
    // source is not compiled again at each draw.
    bool ok = false;
    std::string log;
    std::vector<Uniform> uniforms;  // material uniforms (names not starting with rb_)
    Builtins b;
    // The camera pass whose values the program holds. Passes count from 1, so 0 forces
    // SetFrameUniforms to send them all again.
    uint64_t passSerial = 0;
    // The material, its version and the frame in which its values were sent; BindMaterial skips
    // the uniforms when all three match.
    uint64_t materialId = 0, materialVersion = 0, materialSerial = 0;
    ~GlProgram() {
        if (token->alive && program) glDeleteProgram(program);
    }
};

// A shader's programs: bit 0 of the variant is RB_SHADOWS, the bits above it the number of lights,
// and the upper half of the variants draws instanced (RB_INSTANCED in the vertex stage).
constexpr int kVariantShadows = 1, kVariantInstanced = 2 * (kMaxLights + 1), kVariants = 2 * kVariantInstanced;
// With eight lights at most, kVariantInstanced is 18 and there are 36 variants. Variant 25 decodes
// as 25 % 18 = 7 and 7 >> 1 = 3 lights; as 18 is even, bit 0 still tells shadows.
int VariantLights(int variant) { return (variant % kVariantInstanced) >> 1; }
bool VariantInstanced(int variant) { return variant >= kVariantInstanced; }

// The transforms of an instance set, as the backend uploaded them.
struct GlInstances : GpuResource {
    Token token;
    GLuint vbo = 0;
    uint64_t version = 0;
    ~GlInstances() override {
        if (token->alive) glDeleteBuffers(1, &vbo);
    }
};
struct GlShader : GpuResource {
    Token token;
    // Filled one by one as Program is asked for them; an empty slot has not been compiled yet.
    std::unique_ptr<GlProgram> variants[kVariants];
};

// A render target the backend owns (the frame's picture, the scaled scene, the shadow map).
struct Target {
    // The picture is either the texture color or, when multisampled, the renderbuffer colorRb. The
    // shadow map keeps its depth texture in color, so Release frees it like any other.
    GLuint fbo = 0, color = 0, colorRb = 0, depth = 0;
    int width = 0, height = 0, samples = 1;
    bool hasDepth = false;
    // Needs the live context. Every field returns to its default afterwards, so a second call does
    // nothing and EnsureTarget sees an empty target.
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteTextures(1, &color);
        if (colorRb) glDeleteRenderbuffers(1, &colorRb);
        if (depth) glDeleteRenderbuffers(1, &depth);
        *this = {};
    }
};

// Goes together with PixelType and PixelFormat: glTexImage2D rejects combinations that do not
// match, so a new texture format needs an answer in all three.
GLenum InternalFormat(TextureFormat f) {
    switch (f) {
        case TextureFormat::RGBA8: return GL_RGBA8;
        case TextureFormat::RGBA16F: return GL_RGBA16F;
        case TextureFormat::RGBA32F: return GL_RGBA32F;
        case TextureFormat::Coverage8: return GL_R8;
    }
    return GL_RGBA8;
}
GLenum PixelType(TextureFormat f) {
    return f == TextureFormat::RGBA8 || f == TextureFormat::Coverage8 ? GL_UNSIGNED_BYTE : GL_FLOAT;
}
GLenum PixelFormat(TextureFormat f) { return f == TextureFormat::Coverage8 ? GL_RED : GL_RGBA; }

// The next smaller copy of an RGBA8 picture: each texel the mean of the 2x2 it covers (an odd
// last row or column folds into its neighbour's block).
std::vector<uint8_t> HalvedRgba8(const uint8_t* src, int w, int h, int& nw, int& nh) {
    // A side that has reached 1 stays 1 while the other goes on shrinking: 4x1 gives 2x1, then
    // 1x1.
    nw = std::max(w / 2, 1);
    nh = std::max(h / 2, 1);
    std::vector<uint8_t> out(static_cast<size_t>(nw) * static_cast<size_t>(nh) * 4);
    for (int y = 0; y < nh; ++y) {
        // The limit matters for a picture one texel high: both rows are then row 0, which is
        // counted twice instead of reading past the end.
        const int y0 = std::min(y * 2, h - 1), y1 = std::min(y * 2 + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(x * 2, w - 1), x1 = std::min(x * 2 + 1, w - 1);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int px, int py) { return static_cast<unsigned>(src[(static_cast<size_t>(py) * w + px) * 4 + c]); };
                // Adding 2 before the division rounds to nearest: 0, 0, 1, 1 gives 4 / 4 = 1,
                // where plain division would give 0.
                out[(static_cast<size_t>(y) * nw + x) * 4 + c] =
                    static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
    return out;
}

// Mipmaps made here rather than by glGenerateMipmap: on the software renderer the first
// glGenerateMipmap of a run builds the blit shaders it draws with, most of 80 ms before the
// first menu frame, while the copies of a 256² picture take well under a millisecond.
void UploadSmallerCopies(const std::vector<uint8_t>& base, int w, int h) {
    std::vector<uint8_t> level;
    const uint8_t* src = base.data();
    int levelIndex = 0;
    while (w > 1 || h > 1) {
        int nw = 0, nh = 0;
        level = HalvedRgba8(src, w, h, nw, nh);  // reads the level before, then replaces it
        src = level.data();
        w = nw;
        h = nh;
        glTexImage2D(GL_TEXTURE_2D, ++levelIndex, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, src);
    }
    // Tells GL where the chain ends, which is the last level uploaded above.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levelIndex);
}

std::string ShaderLog(GLuint s, bool program) {
    GLint len = 0;
    if (program) glGetProgramiv(s, GL_INFO_LOG_LENGTH, &len);
    else glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one byte, so that a driver reporting an empty log still leaves a valid buffer to
    // write to. The padding and line ends are trimmed below.
    std::string out(static_cast<size_t>(std::max(len, 1)), '\0');
    if (program) glGetProgramInfoLog(s, len, nullptr, out.data());
    else glGetShaderInfoLog(s, len, nullptr, out.data());
    while (!out.empty() && (out.back() == '\0' || out.back() == '\n')) out.pop_back();
    return out;
}

// Draws frames in the order BeginFrame, a DrawCamera per camera, DrawOverlay, EndFrame. The scene
// goes into sceneTarget_, Resolve brings it into present_ once, and the overlay is drawn on top of
// that. GL state is mirrored in members to save calls, so code that changes blending, culling,
// depth, scissor or the current program directly has to update the mirror too.
class GlBackend : public RenderBackend {
public:
    GlBackend(GlSurface& surface, const GlBackendOptions& options)
        : surface_(surface), options_(options), token_(std::make_shared<ContextToken>()) {
        token_->backendId = NextBackendId();
    }
    ~GlBackend() override {
        // GL objects go while the token is still alive; clearing it afterwards tells resources
        // held by meshes, textures and shaders to leave GL alone. The overlay mesh is reset here
        // because its destructor tests the same token.
        if (token_->alive) {
            present_.Release();
            scene_.Release();
            msaa_.Release();
            shadow_.Release();
            if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
            if (dummyShadow_) glDeleteTextures(1, &dummyShadow_);
            overlayMesh_.reset();
        }
        token_->alive = false;
    }

    // Needs a current context. After a failure the error text is set and the backend is not
    // usable; CreateGlBackend then discards it.
    bool Init(std::string* error) {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (!version) {
            if (error) *error = "no current OpenGL context";
            return false;
        }
        versionLine_ = surface_.isGles()
                           ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n"
                           : "#version 330 core\n";
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
        // Core profile refuses to draw without a vertex array, even when the shader builds its
        // corners from gl_VertexID and reads no attribute.
        glGenVertexArrays(1, &emptyVao_);
        // Attributes a mesh leaves out read these constant values.
        glVertexAttrib4f(1, 0.0f, 1.0f, 0.0f, 0.0f);
        glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 0.0f);
        glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
        // A 1x1 depth texture stands in for the shadow map so the sampler is always complete.
        glGenTextures(1, &dummyShadow_);
        glBindTexture(GL_TEXTURE_2D, dummyShadow_);
        const float one = 1.0f;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
        SetShadowSampling();
        // Front faces: cross(b - a, c - a) points out; seen through a left-handed view they run clockwise.
        glFrontFace(GL_CW);
        glDepthFunc(GL_LEQUAL);
        // What every frame needs; the others are made at first use (a program is half a megabyte).
        for (const char* n : {"Hidden/BlitCopy", "UI/Default"}) {
            // Compiled now, so a driver that cannot build the basic shaders fails at start-up with
            // the log, not at the first frame.
            auto s = Shader::Find(n);
            GlProgram* p = s ? Program(*s) : nullptr;
            if (!p || !p->ok) {
                if (error) *error = std::string("built-in shader ") + n + " failed: " + (p ? p->log : "missing");
                return false;
            }
        }
        info_ = std::string(version) + " / " + reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        FindExtras();
        return true;
    }

    // Calls beyond OpenGL 3.3 that make small copies and stamps cheaper, where the driver has them.
    void FindExtras() {
#ifndef RB_GLES
        GLint major = 0, minor = 0, count = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        const int v = major * 10 + minor;
        std::set<std::string> names;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i)
            if (const GLubyte* e = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))) names.insert(reinterpret_cast<const char*>(e));
        // Either the version or the extension will do: the copy became core in 4.3 and the barrier
        // in 4.5. In an ES build this block is left out and both flags stay false.
        copyImage_ = v >= 43 || names.count("GL_ARB_copy_image");
        textureBarrier_ = v >= 45 || names.count("GL_ARB_texture_barrier");
#endif
        // The options can only switch an extra off; they cannot claim one the driver lacks.
        copyImage_ = copyImage_ && options_.copyImage;
        textureBarrier_ = textureBarrier_ && options_.drawInPlace;
    }

    std::string name() const override { return "gl (" + info_ + ")"; }
    bool drawsPictures() const override { return true; }
    // A minimised window may report zero. One pixel at least keeps the targets valid and the 1 /
    // size uniforms finite.
    glm::ivec2 screenSize() const override { return glm::max(surface_.drawableSize(), glm::ivec2(1)); }
    BackendStats stats() const override { return stats_; }
    void Finish() override { glFinish(); }

    // ---- frame

    void BeginFrame(const FrameInfo& frame) override {
        frameStart_ = std::chrono::steady_clock::now();
        frame_ = frame;
        stats_ = {};
        // Makes every program send its material values again once per frame, as BindMaterial
        // compares this number.
        ++frameSerial_;
        screen_ = screenSize();
        const float scale = std::clamp(frame.quality.resolutionScale, 0.25f, 1.0f);
        // 1920x1080 at a scale of 0.5 is drawn at 960x540. The scale is held between 0.25 and 1,
        // so the scene is not drawn larger than the screen.
        internal_ = glm::max(glm::ivec2(glm::round(glm::vec2(screen_) * scale)), glm::ivec2(1));
        // The request is held to what the driver offers; 1 means no multisampling.
        samples_ = std::clamp(frame.quality.antiAliasing, 1, std::max(1, maxSamples_));
        // Edge smoothing is the alternative to multisampling, so it gives way when samples are in
        // use.
        smooth_ = frame.quality.smoothEdges && samples_ == 1;
        // The 3D picture goes straight into the frame's picture unless it is scaled, multisampled or
        // filtered on the way. Only the target the scene is drawn into has a depth buffer: the
        // others are written by copies and the overlay (a window-sized depth buffer is 3.5 MB).
        const bool separate = internal_ != screen_ || smooth_;
        // Multisampling comes first, since those samples must be resolved in any case; then the
        // separate texture for scaling or smoothing; otherwise the scene is drawn straight into
        // the final picture.
        sceneTarget_ = samples_ > 1 ? &msaa_ : separate ? &scene_ : &present_;
        EnsureTarget(present_, screen_, 1, true, sceneTarget_ == &present_);
        if (separate) EnsureTarget(scene_, internal_, 1, true, sceneTarget_ == &scene_);
        else scene_.Release();
        if (samples_ > 1) EnsureTarget(msaa_, internal_, samples_, false, true);
        else msaa_.Release();
        // Bound again because EnsureTarget leaves the framebuffer it made last bound.
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_->fbo);
        glViewport(0, 0, internal_.x, internal_.y);
        SetScissor(std::nullopt);
        // glClear obeys the depth mask and the scissor, so both are opened first, or parts of the
        // last frame's depth would remain.
        glDepthMask(GL_TRUE);
        depthWrite_ = true;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Arms Resolve for this frame; it runs once, from the overlay or from EndFrame.
        resolved_ = false;
        stats_.sceneSize = internal_;
        stats_.samples = samples_;
    }

    void DrawCamera(const CameraPass& pass) override {
        // A new number makes each program take this camera's values the first time it draws in the
        // pass.
        ++passSerial_;
        pass_ = &pass;
        // Comes before the camera's target is bound, since the shadow pass binds its own
        // framebuffer and viewport.
        if (pass.shadow.enabled && !pass.shadow.casters.empty()) DrawShadowMap(pass.shadow);
        shadowOn_ = pass.shadow.enabled && !pass.shadow.casters.empty();

        glm::ivec2 size;
        if (pass.target) {
            GlTexture* t = RenderTarget(*pass.target);
            glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
            size = {t->width, t->height};
        } else {
            glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_->fbo);
            size = internal_;
        }
        // The camera's viewport is in fractions of its target: x 0.5 on a width of 1280 starts at
        // 640. A side is at least one pixel, however small the fraction.
        const IntRect vp{static_cast<int>(std::floor(pass.viewport.x * static_cast<float>(size.x))),
                         static_cast<int>(std::floor(pass.viewport.y * static_cast<float>(size.y))),
                         std::max(1, static_cast<int>(std::round(pass.viewport.z * static_cast<float>(size.x)))),
                         std::max(1, static_cast<int>(std::round(pass.viewport.w * static_cast<float>(size.y))))};
        glViewport(vp.x, vp.y, vp.width, vp.height);
        targetSize_ = {vp.width, vp.height};
        viewProj_ = pass.projection * pass.view;
        if (pass.clear != CameraClear::Nothing) {
            // glClear ignores the viewport, so without the scissor a camera covering part of the
            // target would wipe the others' pictures.
            SetScissor(vp);
            glDepthMask(GL_TRUE);
            depthWrite_ = true;
            // Depth is cleared in each mode except Nothing, the colour just for Skybox and
            // SolidColor, so a camera can draw over an earlier one with fresh depth.
            GLbitfield bits = GL_DEPTH_BUFFER_BIT;
            if (pass.clear == CameraClear::Skybox || pass.clear == CameraClear::SolidColor) {
                glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
                bits |= GL_COLOR_BUFFER_BIT;
            }
            glClear(bits);
            SetScissor(std::nullopt);
        }
        for (const DrawItem& it : pass.opaque) DrawItemNow(it);
        // After the opaque items, so the depth test limits the sky to the uncovered pixels, and
        // before the transparent ones, which need it behind them to blend with.
        if (pass.clear == CameraClear::Skybox && pass.environment.skybox) DrawSky(*pass.environment.skybox);
        for (const DrawItem& it : pass.transparent) DrawItemNow(it);
        // The pass belongs to the caller and is used only during this call.
        pass_ = nullptr;
    }

    void DrawOverlay(const OverlayBatch& batch) override {
        // Also needed for an empty batch's frame: the scene must reach present_ before anything is
        // laid over it.
        Resolve();
        if (batch.empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, present_.fbo);
        glViewport(0, 0, screen_.x, screen_.y);
        // Made at the first overlay and kept. The attribute layout and the index buffer binding
        // are stored in the vertex array, so later frames just refill the two buffers.
        if (!overlayMesh_) {
            overlayMesh_ = std::make_unique<GlMesh>();
            overlayMesh_->token = token_;
            glGenVertexArrays(1, &overlayMesh_->vao);
            glGenBuffers(1, &overlayMesh_->vbo);
            glGenBuffers(1, &overlayMesh_->ibo);
            glBindVertexArray(overlayMesh_->vao);
            glBindBuffer(GL_ARRAY_BUFFER, overlayMesh_->vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayMesh_->ibo);
            const GLsizei stride = sizeof(OverlayVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, position)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(OverlayVertex, color)));
        }
        glBindVertexArray(overlayMesh_->vao);
        // Unlike the index buffer, the array buffer binding is not part of the vertex array and
        // has to be set again before the upload.
        glBindBuffer(GL_ARRAY_BUFFER, overlayMesh_->vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.vertices().size() * sizeof(OverlayVertex)),
                     batch.vertices().data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.indices().size() * sizeof(uint32_t)),
                     batch.indices().data(), GL_STREAM_DRAW);
        static const std::shared_ptr<Shader> ui = Shader::Find("UI/Default");
        GlProgram* p = Program(*ui);
        UseProgram(p->program);
        if (p->b.screen >= 0)
            glUniform4f(p->b.screen, static_cast<float>(screen_.x), static_cast<float>(screen_.y), 1.0f / static_cast<float>(screen_.x),
                        1.0f / static_cast<float>(screen_.y));
        GLint texLoc = -1, unit = 0;
        // Finds the sampler for the command's picture. If the shader has none, texLoc stays -1 and
        // no texture is bound.
        for (const auto& u : p->uniforms)
            if (u.name == "_MainTex") {
                texLoc = u.location;
                unit = u.unit;
            }
        RenderState st = ui->state();
        for (const auto& cmd : batch.commands()) {
            st.blend = cmd.blend ? BlendMode::AlphaBlend : BlendMode::Opaque;
            ApplyState(st);
            if (cmd.clip) {
                // Overlay clips count from the top; GL scissors from the bottom.
                const int x0 = static_cast<int>(std::floor(cmd.clip->x));
                const int y1 = static_cast<int>(std::ceil(cmd.clip->y + cmd.clip->height));
                const int w = static_cast<int>(std::ceil(cmd.clip->x + cmd.clip->width)) - x0;
                const int h = y1 - static_cast<int>(std::floor(cmd.clip->y));
                // A clip at y 10 of height 20 on a screen 100 high ends at 30, so the scissor
                // starts at 100 - 30 = 70. Fractional edges are rounded outwards, so partly
                // covered pixels stay visible.
                SetScissor(IntRect{x0, screen_.y - y1, std::max(w, 0), std::max(h, 0)});
            } else {
                SetScissor(std::nullopt);
            }
            if (texLoc >= 0) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
                glBindTexture(GL_TEXTURE_2D, TextureName(cmd.texture ? *cmd.texture : *Texture::White()));
            }
            // With an index buffer bound, the pointer argument is a byte offset: index 6 starts at
            // byte 24.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
            ++stats_.drawCalls;
        }
        SetScissor(std::nullopt);
    }

    void EndFrame() override {
        // Does nothing if the overlay has already done it; a frame without an overlay depends on
        // it.
        Resolve();
        if (frame_.timeFrame) {
            // The software renderer finishes its threads' work here in any case (before a swap).
            glFinish();
            stats_.drawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart_).count();
        }
        if (surface_.presents()) {
            // The picture is copied to the window instead of being drawn there, so ReadFrame can
            // still read it from present_ after the swap. Both have the same size, hence no
            // filtering.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, screen_.x, screen_.y);
            CopyTexture(present_.color, false);
            surface_.SwapBuffers();
        } else {
            glFlush();
        }
        haveFrame_ = true;
    }

    // ---- textures

    bool Blit(const Texture* source, RenderTexture& destination, const Material* material,
              const std::optional<IntRect>& scissor, std::string* error) override {
        return Draw(source, destination, material, scissor, error);
    }

    bool blitsInPlace() const override { return textureBarrier_; }

    bool BlitInPlace(RenderTexture& texture, const Material& material, const IntRect& rect, std::string* error) override {
        if (!textureBarrier_) {
            if (error) *error = "this driver cannot draw into a texture it reads";
            return false;
        }
#ifndef RB_GLES
        // Source and destination are the same texture, which GL defines only with care: each texel
        // may be read and written once between barriers.
        if (!Draw(&texture, texture, &material, rect, error)) return false;
        // What the draw wrote is what the next draw that reads the texture sees (the texture stays
        // attached to the bound framebuffer until something else is drawn).
        glTextureBarrier();
        return true;
#else
        (void)texture, (void)material, (void)rect;
        return false;
#endif
    }

    // The common path of Blit and BlitInPlace: one triangle over the whole destination with the
    // material's shader, or a plain copy without a material. Returns false with a message if the
    // texture or the program cannot be made.
    bool Draw(const Texture* source, RenderTexture& destination, const Material* material,
              const std::optional<IntRect>& scissor, std::string* error) {
        GlTexture* dst = RenderTarget(destination);
        if (!dst) {
            if (error) *error = "cannot make the destination texture";
            return false;
        }
        static const std::shared_ptr<Shader> copy = Shader::Find("Hidden/BlitCopy");
        const Shader& shader = material ? *material->shader() : *copy;
        GlProgram* p = Program(shader);
        if (!p->ok) {
            if (error) *error = "shader " + shader.name() + " does not compile: " + p->log;
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
        // A window onto a larger picture: the viewport is that picture's, shifted so the window's
        // corner lands on the texture's, so every texel gets exactly the values it would get there.
        const glm::ivec2 origin = destination.blitOrigin(), full = destination.blitSize();
        // For a window at (100, 50) of an 800x600 picture the viewport is (-100, -50, 800, 600),
        // so the texture's texel (0, 0) gets what texel (100, 50) of the picture would.
        glViewport(-origin.x, -origin.y, full.x, full.y);
        if (scissor) {
            // The scissor arrives in the larger picture's coordinates and is moved and cut to the
            // texture. The far edges are taken before the near ones are clamped: x -10 with width
            // 30 ends at 20, so it becomes x 0 with width 20.
            IntRect r = *scissor;
            r.x -= origin.x;
            r.y -= origin.y;
            const int x1 = std::min(r.x + r.width, dst->width), y1 = std::min(r.y + r.height, dst->height);
            r.x = std::max(r.x, 0);
            r.y = std::max(r.y, 0);
            r.width = x1 - r.x;
            r.height = y1 - r.y;
            if (r.empty()) return true;  // nothing of the destination is touched
            SetScissor(r);
        } else {
            SetScissor(std::nullopt);
        }
        RenderState st = shader.state();
        // The shader's own blending stays, but depth and culling are overruled: a blit has no
        // depth to compare with and must not vanish because of its winding.
        st.depthTest = false;
        st.depthWrite = false;
        st.cull = CullMode::Off;
        ApplyState(st);
        UseProgram(p->program);
        // Shaders see the size of the whole picture, matching the viewport, and not that of the
        // window.
        targetSize_ = full;
        SetFrameUniforms(*p, true);
        BindMaterial(*p, material, source);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.blits;
        SetScissor(std::nullopt);
        return true;
    }

    // A framebuffer blit without scaling: the driver copies memory, no shader and no rasterising
    // (on the software renderer a draw costs a round of its threads however small).
    bool CopyTexels(const RenderTexture& source, const IntRect& rect, RenderTexture& destination, glm::ivec2 to,
                    std::string* error) override {
        // RenderTarget creates a texture that has no GL objects yet, cleared to zero, so copying
        // from an unused source gives zeros. The const is cast away for that reason.
        GlTexture* src = RenderTarget(const_cast<RenderTexture&>(source));
        GlTexture* dst = RenderTarget(destination);
        if (!src || !dst) {
            if (error) *error = "cannot make the textures of a copy";
            return false;
        }
        if (rect.empty()) return true;
#ifndef RB_GLES
        if (copyImage_) {
            // No framebuffers at all: on the software renderer a framebuffer blit is a draw, a round
            // of its threads; this is a copy of memory.
            glCopyImageSubData(src->tex, GL_TEXTURE_2D, 0, rect.x, rect.y, 0, dst->tex, GL_TEXTURE_2D, 0, to.x, to.y, 0,
                               rect.width, rect.height, 1);
            ++stats_.blits;
            return true;
        }
#endif
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst->fbo);
        // A framebuffer blit is cut by the scissor, so one left from an earlier draw would lose
        // part of the copy.
        SetScissor(std::nullopt);
        glBlitFramebuffer(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height, to.x, to.y, to.x + rect.width,
                          to.y + rect.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Joins the read and draw bindings again, since other code binds and restores them as one.
        glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
        ++stats_.blits;
        return true;
    }

    bool ClearTexture(RenderTexture& t, const Color& c, std::string* error) override {
        GlTexture* g = RenderTarget(t);
        if (!g) {
            if (error) *error = "cannot make the texture";
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
        SetScissor(std::nullopt);
        glClearColor(c.r, c.g, c.b, c.a);
        // The mask must be open for the depth clear to take effect, and the mirror has to follow,
        // or ApplyState would skip a change it needs.
        glDepthMask(GL_TRUE);
        depthWrite_ = true;
        glClear(GL_COLOR_BUFFER_BIT | (g->depth ? GL_DEPTH_BUFFER_BIT : 0));
        return true;
    }

    bool ReadFrame(Bitmap& out, std::string* error) override {
        if (!haveFrame_ || !present_.fbo) {
            if (error) *error = "no frame has been drawn yet";
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, present_.fbo);
        Bitmap img(present_.width, present_.height);
        std::vector<uint8_t> rows(img.rgba.size());
        // Rows are packed without padding, to match the size of the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, present_.width, present_.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        const size_t row = static_cast<size_t>(present_.width) * 4;
        // GL returns the bottom row first while the bitmap starts at the top, so the rows are
        // copied in reverse: with a height of 600, row 0 comes from row 599.
        for (int y = 0; y < present_.height; ++y)
            std::memcpy(img.rgba.data() + static_cast<size_t>(y) * row,
                        rows.data() + static_cast<size_t>(present_.height - 1 - y) * row, row);
        // The picture is opaque whatever blending left in the alpha channel.
        for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
        out = std::move(img);
        return true;
    }

    // Gives four floats per texel, bottom row first as GL stores them. Eight-bit textures are
    // scaled to 0..1, so 255 becomes 1; float formats keep their values.
    bool ReadTexture(const RenderTexture& t, std::vector<float>& rgba, std::string* error) override {
        GlTexture* g = RenderTarget(const_cast<RenderTexture&>(t));
        if (!g) {
            if (error) *error = "cannot make the texture";
            return false;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        const size_t n = static_cast<size_t>(g->width) * static_cast<size_t>(g->height) * 4;
        rgba.assign(n, 0.0f);
        if (t.format() == TextureFormat::RGBA8) {
            std::vector<uint8_t> bytes(n);
            glReadPixels(0, 0, g->width, g->height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
            for (size_t i = 0; i < n; ++i) rgba[i] = static_cast<float>(bytes[i]) / 255.0f;
        } else {
            glReadPixels(0, 0, g->width, g->height, GL_RGBA, GL_FLOAT, rgba.data());
        }
        return true;
    }

    bool CompileShader(const Shader& shader, std::string* log) override {
        // Every variant, so a mistake inside #ifdef RB_LIGHTS shows here too.
        for (int v = 0; v < kVariants; ++v) {
            // Stops at the first variant that fails and hands back its log. Those that compile
            // stay cached, so drawing does not compile them again.
            GlProgram* p = Program(shader, v);
            if (!p->ok) {
                if (log) *log = p->log;
                return false;
            }
        }
        if (log) log->clear();
        return true;
    }

private:
    // ---- resources

    template <class T>
    T* Mine(const std::unique_ptr<GpuResource>& slot) {
        // A resource of another backend or of another kind counts as absent. Callers then put a
        // fresh one in the slot, and the old one's destructor consults its own token.
        auto* r = dynamic_cast<T*>(slot.get());
        return r && r->token == token_ ? r : nullptr;
    }

    // Uploads a mesh when its version has changed since the last call. The result is not null, but
    // its version is 0 for a mesh that must not be drawn, and callers have to test that.
    GlMesh* MeshFor(const Mesh& m) {
        GlMesh* g = Mine<GlMesh>(m.gpu);
        if (!g) {
            auto fresh = std::make_unique<GlMesh>();
            fresh->token = token_;
            glGenVertexArrays(1, &fresh->vao);
            glGenBuffers(1, &fresh->vbo);
            glGenBuffers(1, &fresh->ibo);
            g = fresh.get();
            m.gpu = std::move(fresh);
        }
        if (g->version == m.version()) return g;
        g->version = m.version();
        // One buffer, the attributes one after another: positions, normals, uvs, colours.
        const size_t n = m.vertexCount();
        // An attribute counts only if it has one entry per vertex. Otherwise it is switched off
        // and the constants set in Init take its place: an upward normal, uv zero, white.
        const bool hasN = m.normals().size() == n, hasUV = m.uvs().size() == n, hasC = m.colors().size() == n;
        // With 100 vertices, normals and uvs but no colours, the parts take 1200, 1200 and 800
        // bytes, so the uvs start at 2400. An absent part has size 0 and moves the next ones
        // forward.
        const size_t pb = n * sizeof(glm::vec3), nb = hasN ? pb : 0, ub = hasUV ? n * sizeof(glm::vec2) : 0,
                     cb = hasC ? n * sizeof(glm::vec4) : 0;
        glBindVertexArray(g->vao);
        glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
        const size_t total = pb + nb + ub + cb;
        // Reserves the whole buffer without data; the parts are then written at their offsets.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_DYNAMIC_DRAW);
        if (pb) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(pb), m.vertices().data());
        if (nb) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(pb), static_cast<GLsizeiptr>(nb), m.normals().data());
        if (ub) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(pb + nb), static_cast<GLsizeiptr>(ub), m.uvs().data());
        if (cb) glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(pb + nb + ub), static_cast<GLsizeiptr>(cb), m.colors().data());
        auto attrib = [](GLuint loc, bool on, GLint comps, size_t offset) {
            if (!on) {
                // The vertex array remembers enabled attributes, so one that the mesh had before
                // and has lost must be switched off.
                glDisableVertexAttribArray(loc);
                return;
            }
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, comps, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
        };
        attrib(0, pb > 0, 3, 0);
        attrib(1, hasN, 3, pb);
        attrib(2, hasUV, 2, pb + nb);
        attrib(3, hasC, 4, pb + nb + ub);
        // Done with the mesh's vertex array bound, which records this buffer as its index buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
        // Indices out of range would read past the buffer: such a mesh draws nothing.
        std::string why;
        if (!m.IsValid(&why)) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0, nullptr, GL_DYNAMIC_DRAW);
            // Takes back the version set above, so draws skip the mesh and the next call examines
            // it again.
            g->version = 0;
            Report("mesh \"" + m.name + "\" is not drawn: " + why);
            return g;
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices().size() * sizeof(uint32_t)),
                     m.indices().data(), GL_DYNAMIC_DRAW);
        return g;
    }

    // Works on the texture bound to the active unit. Without mipmaps the filter must not name any,
    // or GL treats the texture as incomplete.
    void SetSampling(const Texture& t, bool mips) {
        const bool linear = t.filterMode() == FilterMode::Bilinear;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mips ? (linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST) : (linear ? GL_LINEAR : GL_NEAREST));
        const GLint wrap = t.wrapMode() == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }

    // Gives the GL name to bind, creating or uploading the texture first if needed. An upload
    // binds to unit 0, so callers with several textures collect all names before binding.
    GLuint TextureName(const Texture& t) {
        if (t.isRenderTexture()) {
            GlTexture* g = RenderTarget(static_cast<RenderTexture&>(const_cast<Texture&>(t)));
            return g ? g->tex : 0;
        }
        GlTexture* g = Mine<GlTexture>(t.gpu);
        if (!g) {
            auto fresh = std::make_unique<GlTexture>();
            fresh->token = token_;
            glGenTextures(1, &fresh->tex);
            g = fresh.get();
            t.gpu = std::move(fresh);
        }
        if (g->version != t.version()) {
            g->version = t.version();
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, g->tex);
            // Single-byte rows need not be a multiple of four long; with GL's default alignment of
            // 4 they would be read skewed.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const size_t bpp = BytesPerTexel(t.format());
            // Data of another size is not passed on, since GL would read past its end. The storage
            // is then made with undefined contents.
            const bool hasData = t.data().size() == static_cast<size_t>(t.width()) * static_cast<size_t>(t.height()) * bpp;
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat(t.format())), t.width(), t.height(), 0,
                         PixelFormat(t.format()), PixelType(t.format()), hasData ? t.data().data() : nullptr);
            if (t.format() == TextureFormat::Coverage8) {
                // Read as white with the coverage as alpha, like an RGBA picture of the same glyphs.
                const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
            }
            // Pictures get mipmaps so distant ground does not shimmer; data textures stay exact.
            const bool mips = t.mipmaps() && t.format() == TextureFormat::RGBA8 && t.width() * t.height() > 1;
            if (mips && hasData) UploadSmallerCopies(t.data(), t.width(), t.height());
            else if (mips) glGenerateMipmap(GL_TEXTURE_2D);
            SetSampling(t, mips);
            g->width = t.width();
            g->height = t.height();
        }
        return g->tex;
    }

    GlTexture* RenderTarget(RenderTexture& t) {
        GlTexture* g = Mine<GlTexture>(t.gpu);
        // As long as the size matches, the objects and their contents are kept, and a new version
        // just sets the sampling again. Another size makes new objects.
        if (g && g->fbo && g->width == t.width() && g->height == t.height()) {
            if (g->version != t.version()) {
                g->version = t.version();
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, g->tex);
                SetSampling(t, false);
            }
            return g;
        }
        // This can run in the middle of another draw's set-up, so the bound framebuffer is
        // remembered and put back.
        GLint previousFbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
        auto fresh = std::make_unique<GlTexture>();
        fresh->token = token_;
        fresh->width = t.width();
        fresh->height = t.height();
        fresh->version = t.version();
        glGenTextures(1, &fresh->tex);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, fresh->tex);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat(t.format())), t.width(), t.height(), 0,
                     PixelFormat(t.format()), PixelType(t.format()), nullptr);
        SetSampling(t, false);
        glGenFramebuffers(1, &fresh->fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fresh->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fresh->tex, 0);
        if (t.depthBits() > 0) {
            glGenRenderbuffers(1, &fresh->depth);
            glBindRenderbuffer(GL_RENDERBUFFER, fresh->depth);
            // A request for 16 bits gets 16; any other positive number gets 24.
            glRenderbufferStorage(GL_RENDERBUFFER, t.depthBits() == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                                  t.width(), t.height());
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fresh->depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Report("render texture " + std::to_string(t.width()) + "x" + std::to_string(t.height()) +
                   " cannot be drawn into on this device");
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
            t.gpu = std::move(fresh);
            return nullptr;
        }
        // New textures start cleared, so every run starts from the same contents.
        const std::optional<IntRect> scissor = scissor_;
        SetScissor(std::nullopt);
        glClearColor(0, 0, 0, 0);
        glDepthMask(GL_TRUE);
        depthWrite_ = true;
        glClear(GL_COLOR_BUFFER_BIT | (fresh->depth ? GL_DEPTH_BUFFER_BIT : 0));
        // Made while binding a draw's textures: the draw's target and scissor stay as they were.
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
        SetScissor(scissor);
        g = fresh.get();
        t.gpu = std::move(fresh);
        return g;
    }

    void EnsureTarget(Target& t, glm::ivec2 size, int samples, bool texture, bool depth) {
        // The target is rebuilt if any of its properties differs, so calling this each frame costs
        // nothing while the settings stand still.
        if (t.fbo && t.width == size.x && t.height == size.y && t.samples == samples && t.hasDepth == depth) return;
        t.Release();
        t.width = size.x;
        t.height = size.y;
        t.samples = samples;
        t.hasDepth = depth;
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        // A target that is sampled later needs a texture. The multisampled one is only resolved by
        // a framebuffer blit, so a renderbuffer is enough.
        if (texture) {
            glGenTextures(1, &t.color);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, t.color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        } else {
            glGenRenderbuffers(1, &t.colorRb);
            glBindRenderbuffer(GL_RENDERBUFFER, t.colorRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.colorRb);
        }
        if (depth) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            // All attachments of a framebuffer must have the same number of samples, so the depth
            // buffer follows the colour.
            if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
            else glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Report("frame buffer incomplete");
    }

    void SetShadowSampling() {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling returns the result of a comparison, not the depth: 1 where the point is no
        // farther than the stored depth. The linear filter lets the driver blend neighbouring
        // results. The shader's sampler2DShadow needs this mode.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }

    void EnsureShadowMap(int res) {
        // The map is kept between frames and made again when the resolution changes.
        if (shadow_.fbo && shadow_.width == res) return;
        shadow_.Release();
        shadow_.width = shadow_.height = res;
        glGenTextures(1, &shadow_.color);  // the depth texture
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadow_.color);
        // Sixteen bits hold the sun's depths to a few millimetres over the shadowed distance, and
        // take half the memory of a 24-bit map (16 MB at 2048², on the software renderer's heap).
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, res, res, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
        SetShadowSampling();
        glGenFramebuffers(1, &shadow_.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_.color, 0);
        const GLenum none = GL_NONE;
        // The framebuffer has no colour attachment, so colour output and reading are both switched
        // off for it.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) Report("shadow map incomplete");
    }

    // ---- programs

    GLuint CompileStage(GLenum stage, const std::string& src, std::string& log) {
        GLuint s = glCreateShader(stage);
        const char* p = src.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            log += (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + ShaderLog(s, false) + "\n";
            glDeleteShader(s);
            return 0;
        }
        return s;
    }

    // Returns the cached variant or builds it from the shared prelude and the shader's source. The
    // result is not null, so callers have to test ok before using it.
    GlProgram* Program(const Shader& shader, int variant = 0) {
        GlShader* gs = Mine<GlShader>(shader.gpu);
        if (!gs) {
            auto fresh = std::make_unique<GlShader>();
            fresh->token = token_;
            gs = fresh.get();
            shader.gpu = std::move(fresh);
        }
        if (gs->variants[variant]) return gs->variants[variant].get();
        auto p = std::make_unique<GlProgram>();
        p->token = token_;
        std::string defines;
        // The version line must come first in GLSL, so the defines are placed after it and before
        // the prelude, which can then depend on them.
        if (variant & kVariantShadows) defines += "#define RB_SHADOWS\n";
        if (VariantLights(variant) > 0) defines += "#define RB_LIGHTS " + std::to_string(VariantLights(variant)) + "\n";
        // Goes into the vertex stage alone, where the instance transforms are read.
        const std::string instanced = VariantInstanced(variant) ? "#define RB_INSTANCED\n" : "";
        // "#line 1" makes compiler messages count lines of the shader's own source.
        const std::string vs =
            versionLine_ + "#define VERTEX\n" + defines + instanced + ShaderPrelude(true) + "#line 1\n" + shader.source();
        const std::string fs = versionLine_ + "#define FRAGMENT\n" + defines + ShaderPrelude(false) + "#line 1\n" + shader.source();
        GLuint v = CompileStage(GL_VERTEX_SHADER, vs, p->log);
        GLuint f = CompileStage(GL_FRAGMENT_SHADER, fs, p->log);
        if (v && f) {
            p->program = glCreateProgram();
            glAttachShader(p->program, v);
            glAttachShader(p->program, f);
            glLinkProgram(p->program);
            GLint ok = 0;
            glGetProgramiv(p->program, GL_LINK_STATUS, &ok);
            if (!ok) {
                p->log += "link: " + ShaderLog(p->program, true);
                glDeleteProgram(p->program);
                p->program = 0;
            } else {
                p->ok = true;
            }
        }
        // The linked program no longer needs the stage objects; GL frees attached ones together
        // with the program. This also clears up when just one stage compiled.
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        if (p->ok) Introspect(*p);
        else Report("shader \"" + shader.name() + "\" does not compile:\n" + p->log);
        // Stored whether it worked or not, so a broken shader is compiled and reported once per
        // variant.
        gs->variants[variant] = std::move(p);
        return gs->variants[variant].get();
    }

    void Introspect(GlProgram& p) {
        GLint count = 0;
        glGetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
        // glUniform1i acts on the current program, so this one is made current to assign its
        // samplers, and the mirror is updated to match.
        glUseProgram(p.program);
        currentProgram_ = p.program;
        GLint nextUnit = 0;
        for (GLint i = 0; i < count; ++i) {
            char buf[256];
            GLsizei len = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p.program, static_cast<GLuint>(i), sizeof(buf), &len, &size, &type, buf);
            std::string name(buf, static_cast<size_t>(len));
            if (auto b = name.find('['); b != std::string::npos) name.resize(b);  // arrays report "x[0]"
            const GLint loc = glGetUniformLocation(p.program, name.c_str());
            if (name.rfind("rb_", 0) == 0) {
                // The shadow sampler's unit is fixed here once. Other rb_ names are the engine's
                // own and are kept out of the material list.
                if (name == "rb_ShadowMap") glUniform1i(loc, static_cast<GLint>(kShadowUnit));
                continue;
            }
            Uniform u{name, loc, type, -1};
            // Units are given out in the order the driver lists the samplers, and stay with the
            // program for its lifetime.
            if (type == GL_SAMPLER_2D && nextUnit < static_cast<GLint>(kShadowUnit)) {
                u.unit = nextUnit++;
                glUniform1i(loc, u.unit);
            }
            p.uniforms.push_back(u);
        }
        auto L = [&](const char* n) { return glGetUniformLocation(p.program, n); };
        Builtins& b = p.b;
        b.model = L("rb_Model");
        b.normalMatrix = L("rb_NormalMatrix");
        b.view = L("rb_View");
        b.projection = L("rb_Projection");
        b.viewProj = L("rb_ViewProj");
        b.skyInverse = L("rb_SkyInverse");
        b.cameraPos = L("rb_CameraPos");
        b.time = L("rb_Time");
        b.screen = L("rb_ScreenParams");
        b.sunDir = L("rb_SunDirection");
        b.sunColor = L("rb_SunColor");
        b.ambient = L("rb_Ambient");
        b.fogColor = L("rb_FogColor");
        b.fogParams = L("rb_FogParams");
        b.lightCount = L("rb_LightCount");
        b.lightPos = L("rb_LightPosition");
        b.lightDir = L("rb_LightDirection");
        b.lightColor = L("rb_LightColor");
        b.shadowMatrix = L("rb_ShadowMatrix");
        b.shadowParams = L("rb_ShadowParams");
    }

    void UseProgram(GLuint p) {
        // Skips a needless switch. This works because Introspect, the other place that changes the
        // program, records it too.
        if (currentProgram_ != p) {
            glUseProgram(p);
            currentProgram_ = p;
        }
    }

    // Camera, sun, fog and lights: once per program and pass.
    void SetFrameUniforms(GlProgram& p, bool blit) {
        // A blit sets its own target size; the next camera pass then sets everything again.
        if (!blit && p.passSerial == passSerial_) return;
        // A blit overwrites the screen size, so it leaves 0 here, which no pass number equals.
        p.passSerial = blit ? 0 : passSerial_;
        const Builtins& b = p.b;
        const float t = static_cast<float>(frame_.time);
        if (b.time >= 0) glUniform4f(b.time, t, std::sin(t), std::cos(t), static_cast<float>(frame_.deltaTime));
        if (b.screen >= 0)
            glUniform4f(b.screen, static_cast<float>(targetSize_.x), static_cast<float>(targetSize_.y),
                        1.0f / static_cast<float>(targetSize_.x), 1.0f / static_cast<float>(targetSize_.y));
        // Blits run outside a camera, so they get just the time and the screen size.
        if (blit || !pass_) return;
        const CameraPass& pass = *pass_;
        const Environment& env = pass.environment;
        if (b.view >= 0) glUniformMatrix4fv(b.view, 1, GL_FALSE, glm::value_ptr(pass.view));
        if (b.projection >= 0) glUniformMatrix4fv(b.projection, 1, GL_FALSE, glm::value_ptr(pass.projection));
        if (b.viewProj >= 0) glUniformMatrix4fv(b.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj_));
        if (b.skyInverse >= 0) glUniformMatrix4fv(b.skyInverse, 1, GL_FALSE, glm::value_ptr(pass.skyInverse));
        if (b.cameraPos >= 0) glUniform3fv(b.cameraPos, 1, glm::value_ptr(pass.position));
        if (b.sunDir >= 0) glUniform3fv(b.sunDir, 1, glm::value_ptr(env.sunDirection));
        if (b.sunColor >= 0) glUniform3fv(b.sunColor, 1, glm::value_ptr(env.sunColor));
        if (b.ambient >= 0) glUniform3f(b.ambient, env.ambient.r, env.ambient.g, env.ambient.b);
        if (b.fogColor >= 0) glUniform4fv(b.fogColor, 1, glm::value_ptr(env.fogColor));
        if (b.fogParams >= 0) glUniform4f(b.fogParams, env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f, 0.0f);
        if (b.lightCount >= 0 || b.lightPos >= 0) {
            const int n = std::min(static_cast<int>(pass.lights.size()), kMaxLights);
            glm::vec4 pos[kMaxLights], dir[kMaxLights], col[kMaxLights];
            for (int i = 0; i < n; ++i) {
                const LightItem& l = pass.lights[static_cast<size_t>(i)];
                // Each light is packed into three vectors: position with range, direction with the
                // outer cosine, colour with the inner cosine. For lights that are no spots the
                // outer value is -2, below any real cosine.
                pos[i] = glm::vec4(l.position, l.range);
                dir[i] = glm::vec4(l.direction, l.type == LightType::Spot ? l.cosOuter : -2.0f);
                col[i] = glm::vec4(l.color, l.cosInner);
            }
            if (b.lightCount >= 0) glUniform1i(b.lightCount, n);
            if (n > 0) {
                if (b.lightPos >= 0) glUniform4fv(b.lightPos, n, glm::value_ptr(pos[0]));
                if (b.lightDir >= 0) glUniform4fv(b.lightDir, n, glm::value_ptr(dir[0]));
                if (b.lightColor >= 0) glUniform4fv(b.lightColor, n, glm::value_ptr(col[0]));
            }
        }
        if (b.shadowParams >= 0) {
            const ShadowPass& sp = pass.shadow;
            // The third value is the size of one shadow texel; the max avoids dividing by zero
            // when no resolution is set. A first value of 0 tells that no map was drawn for this
            // pass.
            glUniform4f(b.shadowParams, shadowOn_ ? 1.0f : 0.0f, sp.normalBias, 1.0f / static_cast<float>(std::max(sp.resolution, 1)),
                        sp.strength);
            if (b.shadowMatrix >= 0) {
                // Clip space to texture space: x, y and depth from -1..1 to 0..1.
                glm::mat4 bias(0.5f);
                // The constructor put 0.5 on the whole diagonal. This column adds the shift of 0.5
                // and sets w back to 1, so -1 maps to 0, 0 to 0.5 and 1 to 1.
                bias[3] = glm::vec4(0.5f, 0.5f, 0.5f, 1.0f);
                const glm::mat4 m = bias * sp.lightViewProjection;
                glUniformMatrix4fv(b.shadowMatrix, 1, GL_FALSE, glm::value_ptr(m));
            }
        }
    }

    void BindMaterial(GlProgram& p, const Material* m, const Texture* blitSource) {
        // Uniform values stay with a program: skip when the same material, unchanged, was bound last.
        if (!blitSource && m && p.materialId == m->id() && p.materialVersion == m->version() &&
            p.materialSerial == frameSerial_) {
            // Texture units are shared by all programs, so the bindings are renewed even when the
            // uniform values can stay.
            BindTextures(p, m, nullptr);
            return;
        }
        // A blit stores 0, because the values it sends depend on its source, and a later draw with
        // the same material must send its own.
        p.materialId = m && !blitSource ? m->id() : 0;
        p.materialVersion = m ? m->version() : 0;
        p.materialSerial = frameSerial_;
        for (const Uniform& u : p.uniforms) {
            if (u.type == GL_SAMPLER_2D) continue;
            const MaterialValue* v = m ? m->Find(u.name) : nullptr;
            // A property the material does not have is sent as zero; otherwise the program would
            // still hold the value of the material before.
            glm::vec4 x(0.0f);
            if (v) {
                if (auto f = std::get_if<float>(v)) x = glm::vec4(*f, 0, 0, 0);
                else if (auto f4 = std::get_if<glm::vec4>(v)) x = *f4;
            }
            if (blitSource && u.name == "_MainTex_TexelSize") {
                const float w = static_cast<float>(blitSource->width()), h = static_cast<float>(blitSource->height());
                // For a source of 256x128 this is (1/256, 1/128, 256, 128), so a shader can step
                // by one texel or count in texels.
                x = glm::vec4(1.0f / w, 1.0f / h, w, h);
            }
            switch (u.type) {
                case GL_FLOAT: glUniform1f(u.location, x.x); break;
                case GL_FLOAT_VEC2: glUniform2f(u.location, x.x, x.y); break;
                case GL_FLOAT_VEC3: glUniform3f(u.location, x.x, x.y, x.z); break;
                case GL_FLOAT_VEC4: glUniform4f(u.location, x.x, x.y, x.z, x.w); break;
                case GL_INT:
                case GL_BOOL: glUniform1i(u.location, static_cast<GLint>(std::lround(x.x))); break;
                default: break;  // matrices and other types are not material properties
            }
        }
        BindTextures(p, m, blitSource);
    }

    void BindTextures(GlProgram& p, const Material* m, const Texture* blitSource) {
        // Names first: making or uploading a texture uses unit 0, which must not undo a binding.
        GLuint names[kShadowUnit] = {};
        for (const Uniform& u : p.uniforms) {
            if (u.type != GL_SAMPLER_2D || u.unit < 0) continue;
            const Texture* t = nullptr;
            // Holds the material's texture until its GL name has been fetched.
            std::shared_ptr<Texture> keep;
            if (blitSource && u.name == "_MainTex") {
                t = blitSource;
            } else if (m) {
                keep = m->GetTexture(u.name);
                t = keep.get();
            }
            // White leaves a colour it is multiplied with unchanged, so a sampler without a
            // picture still gives a sensible result.
            if (!t) t = Texture::White().get();
            names[u.unit] = TextureName(*t);
        }
        for (const Uniform& u : p.uniforms) {
            if (u.type != GL_SAMPLER_2D || u.unit < 0) continue;
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
            glBindTexture(GL_TEXTURE_2D, names[u.unit]);
        }
        glActiveTexture(GL_TEXTURE0 + kShadowUnit);
        // Bound even when shadows are off, so the comparison sampler finds a depth texture in
        // either case.
        glBindTexture(GL_TEXTURE_2D, shadowOn_ ? shadow_.color : dummyShadow_);
    }

    // ---- state

    void ApplyState(const RenderState& s) {
        // Each group is sent only if it differs from the mirror. stateKnown_ is false at first,
        // which forces the first call to set everything, as the mirror's starting values need not
        // be GL's.
        if (!stateKnown_ || s.blend != blend_) {
            if (s.blend == BlendMode::Opaque) {
                glDisable(GL_BLEND);
            } else {
                glEnable(GL_BLEND);
                switch (s.blend) {
                    case BlendMode::AlphaBlend:
                        // Alpha uses factors of its own so that an opaque target stays opaque: 0.5
                        // over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give
                        // 0.75.
                        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                        break;
                    // Adds light to the colour and leaves the target's alpha as it was.
                    case BlendMode::Additive: glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); break;
                    case BlendMode::Premultiplied: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); break;
                    case BlendMode::Opaque: break;
                }
            }
            blend_ = s.blend;
        }
        if (!stateKnown_ || s.cull != cull_) {
            if (s.cull == CullMode::Off) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
            }
            cull_ = s.cull;
        }
        if (!stateKnown_ || s.depthTest != depthTest_) {
            if (s.depthTest) glEnable(GL_DEPTH_TEST);
            else glDisable(GL_DEPTH_TEST);
            depthTest_ = s.depthTest;
        }
        if (!stateKnown_ || s.depthWrite != depthWrite_) {
            glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
            depthWrite_ = s.depthWrite;
        }
        stateKnown_ = true;
    }

    void SetScissor(const std::optional<IntRect>& r) {
        // Remembered so that RenderTarget can lift the scissor for its clear and then restore it.
        scissor_ = r;
        if (r) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(r->x, r->y, std::max(r->width, 0), std::max(r->height, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }

    // ---- drawing

    void DrawItemNow(const DrawItem& it) {
        const Shader& shader = *it.material->shader();
        const int lights = pass_ ? std::min(static_cast<int>(pass_->lights.size()), kMaxLights) : 0;
        const int variant = (shadowOn_ ? kVariantShadows : 0) | (lights << 1) | (it.instances ? kVariantInstanced : 0);
        GlProgram* p = Program(shader, variant);
        if (!p->ok) {
            // An item whose shader is broken is drawn with the error shader, so it can be noticed;
            // if that fails too, it is left out.
            static const std::shared_ptr<Shader> err = Shader::Find("Hidden/Error");
            p = Program(*err);
            if (!p->ok) return;
        }
        GlMesh* mesh = MeshFor(*it.mesh);
        if (!mesh->version) return;
        const auto& subs = it.mesh->subMeshes();
        // A submesh number past the end of the list stands for the whole mesh, which also covers
        // meshes with no submeshes.
        const SubMesh sm = it.subMesh < subs.size() ? subs[it.subMesh] : SubMesh{0, static_cast<uint32_t>(it.mesh->indices().size())};
        if (sm.indexCount == 0) return;
        ApplyState(shader.state());
        UseProgram(p->program);
        // The order counts here: glUniform calls go to the current program, so the uniforms follow
        // UseProgram.
        SetFrameUniforms(*p, false);
        BindMaterial(*p, it.material, nullptr);
        // The object's own matrices are sent at each draw, since neither the pass nor the material
        // serial covers them.
        if (p->b.model >= 0) glUniformMatrix4fv(p->b.model, 1, GL_FALSE, glm::value_ptr(it.model));
        if (p->b.normalMatrix >= 0) glUniformMatrix3fv(p->b.normalMatrix, 1, GL_FALSE, glm::value_ptr(it.normalMatrix));
        glBindVertexArray(mesh->vao);
        DrawElements(sm, it.instances);
    }

    // The submesh's triangles, once or once for every copy of an instance set (its transforms as
    // the per-instance attributes 4 to 7, which stay on only for the draw).
    void DrawElements(const SubMesh& sm, const MeshInstances* instances) {
        const void* first = reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t));
        ++stats_.drawCalls;
        if (!instances) {
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT, first);
            stats_.triangles += static_cast<int>(sm.indexCount / 3);
            return;
        }
        glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer(*instances));
        // An attribute holds four floats at most, so a mat4 takes four of them, 16 bytes apart. A
        // divisor of 1 moves to the next matrix per copy instead of per vertex.
        for (GLuint c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(4 + c);
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4), reinterpret_cast<void*>(c * sizeof(glm::vec4)));
            glVertexAttribDivisor(4 + c, 1);
        }
        const GLsizei n = static_cast<GLsizei>(instances->count());
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT, first, n);
        // These attributes belong to the mesh's own vertex array; left on, a later single draw of
        // the mesh would still refer to the instance buffer.
        for (GLuint c = 0; c < 4; ++c) glDisableVertexAttribArray(4 + c);
        // A submesh of 36 indices drawn 10 times counts as 12 * 10 = 120 triangles, but as one
        // draw call.
        stats_.triangles += static_cast<int>(sm.indexCount / 3) * n;
    }

    GLuint InstanceBuffer(const MeshInstances& set) {
        GlInstances* g = Mine<GlInstances>(set.gpu);
        if (!g) {
            auto fresh = std::make_unique<GlInstances>();
            fresh->token = token_;
            glGenBuffers(1, &fresh->vbo);
            g = fresh.get();
            set.gpu = std::move(fresh);
        }
        // Bound even when nothing is uploaded, since the attribute pointers set next refer to the
        // buffer bound here.
        glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
        if (g->version != set.version()) {
            g->version = set.version();
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(set.count() * sizeof(glm::mat4)), set.transforms().data(),
                         GL_STATIC_DRAW);
        }
        return g->vbo;
    }

    void DrawSky(const Material& sky) {
        GlProgram* p = Program(*sky.shader());
        if (!p->ok) return;
        RenderState st = sky.shader()->state();
        // The sky is tested against the scene's depth but writes none, so transparent items drawn
        // after it are not hidden by it.
        st.depthWrite = false;
        st.depthTest = true;
        st.cull = CullMode::Off;
        ApplyState(st);
        UseProgram(p->program);
        SetFrameUniforms(*p, false);
        BindMaterial(*p, &sky, nullptr);
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
    }

    // Draws the casters' depth as seen from the light. DrawCamera calls it before it binds its own
    // target and viewport, which this replaces.
    void DrawShadowMap(const ShadowPass& sp) {
        EnsureShadowMap(sp.resolution);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
        glViewport(0, 0, sp.resolution, sp.resolution);
        SetScissor(std::nullopt);
        RenderState st;
        // Applied before the clear, because glClear obeys the depth mask.
        ApplyState(st);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth slightly away from the light, more so on steep surfaces, so that
        // lit faces do not shadow themselves through rounding.
        glPolygonOffset(1.5f, 3.0f);
        static const std::shared_ptr<Shader> caster = Shader::Find("Hidden/ShadowCaster");
        GlProgram* single = Program(*caster);
        // The second program takes the transforms from the instance attributes; casters with an
        // instance set use it.
        GlProgram* many = Program(*caster, kVariantInstanced);
        if (!single->ok || !many->ok) {  // reported when made; the cleared map shades nothing
            glDisable(GL_POLYGON_OFFSET_FILL);
            return;
        }
        for (GlProgram* p : {many, single}) {
            // Uniforms stay with a program, so the light's matrix is sent once to each, and the
            // loop below can switch between them freely.
            UseProgram(p->program);
            if (p->b.viewProj >= 0) glUniformMatrix4fv(p->b.viewProj, 1, GL_FALSE, glm::value_ptr(sp.lightViewProjection));
        }
        // Unbind the shadow map while drawing into it.
        glActiveTexture(GL_TEXTURE0 + kShadowUnit);
        glBindTexture(GL_TEXTURE_2D, dummyShadow_);
        for (const DrawItem& it : sp.casters) {
            GlMesh* mesh = MeshFor(*it.mesh);
            if (!mesh->version) continue;
            const auto& subs = it.mesh->subMeshes();
            const SubMesh sm =
                it.subMesh < subs.size() ? subs[it.subMesh] : SubMesh{0, static_cast<uint32_t>(it.mesh->indices().size())};
            if (sm.indexCount == 0) continue;
            const CullMode cull = it.material->shader()->state().cull;
            // Each caster is culled as its own material asks, so its shadow matches the faces the
            // camera would show.
            if (cull != cull_) {
                RenderState s2;
                s2.cull = cull;
                ApplyState(s2);
            }
            GlProgram* p = it.instances ? many : single;
            UseProgram(p->program);
            if (!it.instances && p->b.model >= 0) glUniformMatrix4fv(p->b.model, 1, GL_FALSE, glm::value_ptr(it.model));
            glBindVertexArray(mesh->vao);
            const int triangles = stats_.triangles;
            DrawElements(sm, it.instances);
            stats_.triangles = triangles;  // the count is of the picture's triangles
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        stats_.shadowPass = true;
        // Both programs now hold the light's matrix, so their pass number is cleared to make a
        // later camera draw send its own values.
        single->passSerial = 0;
        many->passSerial = 0;
    }

    // Full-target copy of a texture into the bound framebuffer.
    void CopyTexture(GLuint tex, bool linear) {
        static const std::shared_ptr<Shader> copy = Shader::Find("Hidden/BlitCopy");
        // The size is only used for _MainTex_TexelSize, so 1x1 is a filler for a plain copy.
        FullTargetPass(*copy, tex, linear, glm::ivec2(1));
    }

    // A full-target pass of `shader` reading `tex` (of `size` texels) as _MainTex.
    void FullTargetPass(const Shader& shader, GLuint tex, bool linear, glm::ivec2 size) {
        GlProgram* p = Program(shader);
        if (!p->ok) return;
        RenderState st = shader.state();
        ApplyState(st);
        SetScissor(std::nullopt);
        UseProgram(p->program);
        for (const Uniform& u : p->uniforms)
            if (u.type == GL_SAMPLER_2D) {
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
                glBindTexture(GL_TEXTURE_2D, tex);
                // Filtering is stored with the texture, not with the draw, so it is set here at
                // each pass to suit the caller.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
            } else if (u.name == "_MainTex_TexelSize") {
                const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
                glUniform4f(u.location, 1.0f / w, 1.0f / h, w, h);
            }
        // The uniforms were changed behind BindMaterial's back, so its shortcut must not take the
        // program as still holding a material.
        p->materialId = 0;
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // The 3D picture into the frame's picture: resolve samples, then scale up.
    void Resolve() {
        // Several callers may ask; only the first one in a frame does the work, or a second copy
        // would wipe the overlay.
        if (resolved_) return;
        resolved_ = true;
        if (sceneTarget_ == &present_) return;
        if (samples_ > 1) {
            // A multisample resolve cannot scale. At full size it goes straight into the final
            // picture; otherwise it goes into scene_ at the internal size and is scaled by the
            // pass below.
            Target& dst = internal_ == screen_ ? present_ : scene_;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst.fbo);
            glBlitFramebuffer(0, 0, internal_.x, internal_.y, 0, 0, internal_.x, internal_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            if (&dst == &present_) return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, present_.fbo);
        glViewport(0, 0, screen_.x, screen_.y);
        static const std::shared_ptr<Shader> smooth = Shader::Find("Hidden/SmoothEdges");
        // Smoothing reads scene_ and writes the final picture, scaling in the same step. If its
        // shader is missing or fails, a filtered copy takes its place, so there is still a
        // picture.
        if (smooth_ && smooth && Program(*smooth)->ok) FullTargetPass(*smooth, scene_.color, true, internal_);
        else CopyTexture(scene_.color, true);
    }

    void Report(const std::string& what) {
        // Each distinct message is given once per backend, so a fault met at every draw does not
        // flood the log.
        if (reported_.insert(what).second) {
            if (Engine* e = Engine::CurrentOrNull()) e->ReportError("renderer", what);
            else std::fprintf(stderr, "renderer: %s\n", what.c_str());
        }
    }

    // Held by reference: the surface has to outlive the backend.
    GlSurface& surface_;
    GlBackendOptions options_;
    bool copyImage_ = false;       // glCopyImageSubData
    bool textureBarrier_ = false;  // glTextureBarrier: a draw may read the texture it writes
    Token token_;
    std::string versionLine_;
    std::string info_;
    GLint maxSamples_ = 1;
    GLuint emptyVao_ = 0;
    GLuint dummyShadow_ = 0;
    std::unique_ptr<GlMesh> overlayMesh_;
    Target present_, scene_, msaa_, shadow_;
    // Points at one of the targets above, so the backend must stay at one address; CreateGlBackend
    // holds it by unique_ptr.
    Target* sceneTarget_ = &present_;
    // The window's size, the size the scene is drawn at, and the viewport size that shaders are
    // told, which changes with each camera or blit.
    glm::ivec2 screen_{1}, internal_{1}, targetSize_{1};
    int samples_ = 1;
    bool smooth_ = false;
    bool resolved_ = false;
    bool haveFrame_ = false;
    // Holds for the current pass: it selects the shader variant, the shadow uniforms and the
    // texture bound to the shadow unit.
    bool shadowOn_ = false;
    FrameInfo frame_;
    std::chrono::steady_clock::time_point frameStart_;
    const CameraPass* pass_ = nullptr;
    glm::mat4 viewProj_{1.0f};
    uint64_t passSerial_ = 0;
    uint64_t frameSerial_ = 0;
    GLuint currentProgram_ = 0;
    // False until the first ApplyState; up to then the four values below are not compared with.
    bool stateKnown_ = false;
    BlendMode blend_ = BlendMode::Opaque;
    CullMode cull_ = CullMode::Back;
    bool depthTest_ = true;
    bool depthWrite_ = true;
    BackendStats stats_;
    std::optional<IntRect> scissor_;
    std::set<std::string> reported_;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateGlBackend(GlSurface& surface, std::string* error, const GlBackendOptions& options) {
    auto b = std::make_unique<GlBackend>(surface, options);
    // On failure the half-built backend is destroyed here. Its destructor deletes only what has a
    // name, so without a context it makes no GL call.
    if (!b->Init(error)) return nullptr;
    return b;
}

}  // namespace rb
