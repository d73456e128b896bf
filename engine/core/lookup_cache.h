#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace rb {

class Behaviour;

// What the engine remembers between its walks and look-ups, with the counts that say whether a
// remembered answer still holds. One per engine, made and read only by the engine's own files: the
// scene, its objects and their transforms move the counts on, and nothing else needs to see them.
class LookupCache {
public:
    // Moves on with every change that can turn a behaviour's isActiveAndEnabled: an object switched on
    // or off, a parent changed, a behaviour enabled or disabled. A behaviour keeps its last answer with
    // the count it was worked out at, so the engine's walks over every behaviour, several a frame, do
    // not climb each one's parent chain (a level holds hundreds of behaviours under inactive parents).
    uint64_t activationEpoch() const { return activationEpoch_; }
    void ActivationChanged() { ++activationEpoch_; }
    // Moves on whenever what the engine's walks and look-ups read changes otherwise: an object or
    // component made, moved to another scene, queued for removal or removed, a name or tag changed, the
    // active scene replaced. The engine keeps its copy of the behaviour lists and its look-up results
    // while this and the activation count stay put.
    uint64_t contentVersion() const { return contentVersion_; }
    void ContentChanged() { ++contentVersion_; }
    // Numbers objects as they enter a scene's list and components as they are attached, so a scene's
    // look-up lists can be kept in the order of the scene's own list.
    uint64_t NextSerial() { return nextSerial_++; }

    // A look-up's answer, good while both counts are as they were: a level holds thousands of
    // objects and is asked for the same few every frame.
    enum class Kind { ByName, ByTag, OfType, AllOfType };
    struct Memo {
        Kind kind;
        std::string key;
        std::type_index type;
        bool includeInactive;
        uint64_t epoch, version;
        void* result;
        std::vector<void*> all;  // AllOfType
    };
    const Memo* Recall(Kind kind, std::string_view key, std::type_index type, bool includeInactive) const;
    void Remember(Kind kind, std::string_view key, std::type_index type, bool includeInactive, void* result,
                  std::vector<void*> all = {});

    // The frame's walk over both scenes' behaviours (Engine::ForEachBehaviour): its copy of the
    // lists, taken again only when the content changed, and which of them were live.
    struct BehaviourWalk {
        std::vector<Behaviour*> behaviours;  // both scenes' behaviours, as of version
        uint64_t version = 0;
        std::vector<uint32_t> live;  // those of behaviours alive, active and enabled at liveEpoch
        uint64_t liveEpoch = 0;
        bool liveValid = false;
    };
    BehaviourWalk walk;

private:
    uint64_t activationEpoch_ = 1;
    uint64_t contentVersion_ = 1;
    uint64_t nextSerial_ = 1;
    // By a hash of the question; Recall checks the whole question, so a clash is only a miss.
    std::unordered_map<uint64_t, Memo> memo_;
};

}  // namespace rb
