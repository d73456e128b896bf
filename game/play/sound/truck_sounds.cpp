#include "game/play/sound/truck_sounds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/mud_patch.h"

namespace rb::game {

namespace {
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The game's time against the real one, 0..1: in slow motion the tyres roll slower to the ear.
float Pace() { return static_cast<float>(std::clamp(Time::timeScale(), 0.0, 1.0)); }

// A little spread in pitch from one landing to the next, the same in every run.
float Spread(uint32_t n) {
    n = (n + 1u) * 2654435761u;
    n ^= n >> 15;
    return static_cast<float>(n & 0xFFFFu) / 65535.0f;
}
}  // namespace

TruckSounds::Ground TruckSounds::FindGround() {
    Ground g;
    Engine& e = Engine::Current();
    g.mud = e.FindObjectsOfType<MudPatch>();
    for (MeshRenderer* r : e.FindObjectsOfType<MeshRenderer>())
        if (StartsWith(r->gameObject().name(), "BridgeDeck")) g.decks.push_back(r->worldBounds());
    return g;
}

namespace {
bool OnDeck(const glm::vec3& p, const Bounds& b) {
    const glm::vec3 lo = b.min(), hi = b.max();
    return p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z && p.y >= lo.y - 1.0f && p.y <= hi.y + 1.0f;
}
}  // namespace

GroundSurface TruckSounds::SurfaceOf(const WheelHit& hit, const Ground& ground) {
    for (MudPatch* m : ground.mud)
        if (m->Covers(hit.point)) return GroundSurface::Mud;
    for (const Bounds& d : ground.decks)
        if (OnDeck(hit.point, d)) return GroundSurface::Bridge;
    return SurfaceByName(hit.collider);
}

GroundSurface TruckSounds::SurfaceByName(const Collider* c) {
    if (!c) return GroundSurface::Dirt;
    // The ground's objects are known by their names (the level's contract): the first that says
    // what it is, from the collider's object up through its parents.
    for (const Transform* t = &c->transform(); t; t = t->parent()) {
        const std::string& n = t->gameObject().name();
        if (StartsWith(n, "RoadBank")) return GroundSurface::Dirt;
        if (StartsWith(n, "Road") || StartsWith(n, "ParkingLot") || StartsWith(n, "Kerb")) return GroundSurface::Road;
        if (StartsWith(n, "Ramp") || StartsWith(n, "Bridge")) return GroundSurface::Bridge;
        if (StartsWith(n, "Terrain")) return GroundSurface::Grass;
        if (StartsWith(n, "Mud")) return GroundSurface::Mud;
    }
    return GroundSurface::Dirt;
}

GroundSurface TruckSounds::Surface(const WheelHit& hit) {
    for (MudPatch* m : ground_.mud)
        if (m->Covers(hit.point)) return GroundSurface::Mud;
    for (const Bounds& d : ground_.decks)
        if (OnDeck(hit.point, d)) return GroundSurface::Bridge;
    for (const Known& k : known_)
        if (k.collider == hit.collider && hit.collider) return k.surface;
    // A collider seen for the first time: by its name, kept for the frames to come.
    Known& k = known_[static_cast<size_t>(nextKnown_)];
    nextKnown_ = (nextKnown_ + 1) % static_cast<int>(std::size(known_));
    k.collider = hit.collider;
    k.surface = SurfaceByName(hit.collider);
    return k.surface;
}

void TruckSounds::OnEnable() {
    vehicle_ = GetComponent<VehicleController>();
    body_ = GetComponent<Rigidbody>();
    lastLength_.clear();
    enabledAt_ = Time::time();
    for (Known& k : known_) k = Known{};  // a collider's address may be another's by now
    groundNext_ = -1e9;
    groundLooks_ = 0;
    bubbling_ = 0.0f;
}

void TruckSounds::Update() {
    VehicleController* vehicle = vehicle_.get();
    Rigidbody* body = body_.get();
    if (!vehicle || !body) return;
    // A rewind carries the truck on a kinematic body: it is played back, not driven, and rolls silent.
    const bool carried = body->isKinematic();
    const float pace = carried ? 0.0f : Pace();
    // Mud and bridges come with the level, which starts with the truck: looked for at once, a second
    // later, then now and then (a walk over the level's renderers is not for every frame).
    if (Time::time() >= groundNext_ || Time::time() + 10.0 < groundNext_) {
        ground_ = FindGround();
        for (Known& k : known_) k = Known{};  // and what was removed meanwhile is forgotten
        groundNext_ = Time::time() + (groundLooks_++ == 0 ? 1.0 : 5.0);
    }

    int grounded = 0, wheels = 0;
    float slip = 0.0f;
    int votes[kGroundSurfaceCount] = {};
    for (const VehicleWheel& w : vehicle->wheels) {
        WheelCollider* c = w.collider.get();
        if (!c) continue;
        ++wheels;
        WheelHit hit;
        if (!c->GetGroundHit(hit)) continue;
        ++grounded;
        slip = std::max(slip, std::hypot(hit.forwardSlip, hit.sidewaysSlip));
        ++votes[static_cast<int>(Surface(hit))];
    }
    const int surface = static_cast<int>(std::max_element(votes, votes + kGroundSurfaceCount) - votes);
    if (AudioSource* t = Tyres.get()) {
        t->params[TyreSynth::kSpeed] = std::abs(vehicle->speed()) * pace;
        t->params[TyreSynth::kSlip] = slip * pace;
        t->params[TyreSynth::kGrip] = wheels ? static_cast<float>(grounded) / static_cast<float>(wheels) : 0.0f;
        if (grounded) t->params[TyreSynth::kSurface] = static_cast<float>(surface);
    }
    if (AudioSource* a = Wind.get()) {
        a->params[WindSynth::kSpeed] = glm::length(body->velocity()) * pace;
        a->params[WindSynth::kGust] = 0.6f;
    }
    // The water calms on real time: the failure that follows freezes the game, not the water.
    bubbling_ *= std::exp(-static_cast<float>(Time::unscaledDeltaTime()) / std::max(0.1f, bubbleSeconds));
    if (AudioSource* b = Bubbles.get()) {
        // Under a bubble every few seconds it is still: nothing to compute.
        const bool still = bubbling_ < 0.02f;
        b->params[BubbleSynth::kAmount] = still ? 0.0f : bubbling_;
        if (!still && b->isPaused()) b->UnPause();
        else if (still && b->isPlaying()) b->Pause();
    }
}

void TruckSounds::FixedUpdate() {
    VehicleController* vehicle = vehicle_.get();
    Rigidbody* body = body_.get();
    if (!vehicle || !body) return;
    const size_t n = vehicle->wheels.size();
    const bool fresh = lastLength_.size() != n;
    lastLength_.resize(n, 0.0f);
    const float dt = static_cast<float>(Time::fixedDeltaTime());
    float hardest = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        WheelCollider* c = vehicle->wheels[i].collider.get();
        if (!c) continue;
        const float length = c->suspensionLength();
        const bool onGround = c->isGrounded();
        // How fast the spring was squeezed this step; a wheel that has just come down squeezes fastest.
        if (!fresh && onGround && dt > 0.0f) hardest = std::max(hardest, (lastLength_[i] - length) / dt);
        lastLength_[i] = length;
    }
    // Not while the truck is carried by a rewind or still settling on its springs at the start.
    if (body->isKinematic() || Time::time() - enabledAt_ < 0.5) return;
    const float strength = std::clamp((hardest - hardLanding) / 4.0f, 0.0f, 1.0f);
    AudioSource* thump = Thump.get();
    if (strength <= 0.0f || !thump || Time::time() - lastThump_ < 0.25) return;
    lastThump_ = Time::time();
    thump->volume = thumpVolume * (0.3f + 0.7f * strength);
    thump->pitch = 0.9f + 0.2f * Spread(rolls_++);
    thump->Play();
}

void TruckSounds::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("Water")) return;
    Rigidbody* body = body_.get();
    const float speed = body ? glm::length(body->velocity()) : 0.0f;
    if (AudioSource* s = Splash.get()) {
        s->volume = splashVolume * (0.5f + 0.5f * std::min(1.0f, speed / 15.0f));
        s->Play();
    }
    bubbling_ = 1.0f;
    if (AudioSource* b = Bubbles.get()) {
        b->params[BubbleSynth::kAmount] = 1.0f;
        if (b->isPaused()) b->UnPause();
        else if (!b->isPlaying()) b->Play();
    }
}

}  // namespace rb::game
