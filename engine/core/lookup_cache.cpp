#include "engine/core/lookup_cache.h"

#include <functional>

namespace rb {

namespace {
// The type's name pointer stands for the type: one per type in the program, and a type that had two
// would only be remembered twice.
uint64_t MemoHash(LookupCache::Kind kind, std::string_view key, std::type_index type, bool includeInactive) {
    uint64_t h = std::hash<std::string_view>{}(key);
    h ^= (reinterpret_cast<uintptr_t>(type.name()) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2));
    return h * 8 + static_cast<uint64_t>(kind) * 2 + (includeInactive ? 1 : 0);
}
}  // namespace

const LookupCache::Memo* LookupCache::Recall(Kind kind, std::string_view key, std::type_index type,
                                             bool includeInactive) const {
    const auto it = memo_.find(MemoHash(kind, key, type, includeInactive));
    if (it == memo_.end()) return nullptr;
    const Memo& m = it->second;
    if (m.kind != kind || m.includeInactive != includeInactive || m.key != key || m.type != type) return nullptr;
    return m.epoch == activationEpoch_ && m.version == contentVersion_ ? &m : nullptr;
}

void LookupCache::Remember(Kind kind, std::string_view key, std::type_index type, bool includeInactive, void* result,
                           std::vector<void*> all) {
    // Look-ups by made-up names must not grow it for ever.
    if (memo_.size() >= 1024) memo_.clear();
    memo_.insert_or_assign(MemoHash(kind, key, type, includeInactive),
                           Memo{kind, std::string(key), type, includeInactive, activationEpoch_, contentVersion_,
                                result, std::move(all)});
}

}  // namespace rb
