#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace rb {

// Developer panels drawn with Dear ImGui in windowed runs (the scene inspector on F1, tuning panels
// such as the suspension rig's). A panel is a function that makes ImGui calls; it is only called
// while an ImGui frame is open, so headless and offscreen runs never touch ImGui.
class DevGui : public EngineSystem {
public:
    using Panel = std::function<void()>;
    // A panel's own on/off state, listed in the inspector as a check box under the panel's name, so
    // a panel that stays hidden until asked can be opened in a windowed run. The panel decides what
    // "off" means (usually it draws nothing).
    struct Switch {
        std::function<bool()> get;
        std::function<void(bool)> set;
        explicit operator bool() const { return get && set; }
    };
    // Returns an id for Remove. Panels run in the order they were added, once per frame drawn.
    int Add(std::string name, Panel panel, Switch onOff = {});
    void Remove(int id);

    // F1 switches the inspector; panels show while `visible` (the inspector or a panel may set it).
    bool visible = false;

    struct Entry {
        int id;
        std::string name;
        Panel panel;
        Switch onOff;
    };
    const std::vector<Entry>& panels() const { return panels_; }

private:
    std::vector<Entry> panels_;
    int next_ = 1;
};

}  // namespace rb
