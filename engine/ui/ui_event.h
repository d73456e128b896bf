#pragma once
#include <algorithm>
#include <functional>
#include <vector>

namespace rb {

// A list of listeners called in the order they were added (click, value changed, pointer down/up).
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        const int id = nextId_++;
        listeners_.push_back({id, std::move(listener)});
        return id;
    }
    void RemoveListener(int id) {
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; }),
                         listeners_.end());
    }
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // The listeners as they are now. Callers walk this copy, so a listener that adds or removes
    // listeners changes the next call, not the one under way.
    std::vector<Listener> Snapshot() const {
        std::vector<Listener> out;
        out.reserve(listeners_.size());
        for (const Entry& e : listeners_) out.push_back(e.fn);
        return out;
    }
    // Calls every listener; an exception stops the call and reaches the caller. Controls call their
    // events through Selectable::Fire, which reports a failing listener and goes on with the rest.
    void Invoke(Args... args) const {
        for (const Listener& l : Snapshot()) l(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextId_ = 1;
};

}  // namespace rb
