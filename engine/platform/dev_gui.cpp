/*
 * Keeps developer panels in the order they were added; ids count up and are not reused, and
 * removing an unknown id changes nothing.
 */
#include "engine/platform/dev_gui.h"

#include <algorithm>

namespace rb {

int DevGui::Add(std::string name, Panel panel, Switch onOff) {
    const int id = next_++;
    panels_.push_back({id, std::move(name), std::move(panel), std::move(onOff)});
    return id;
}

void DevGui::Remove(int id) {
    panels_.erase(std::remove_if(panels_.begin(), panels_.end(), [id](const Entry& e) { return e.id == id; }), panels_.end());
}

}  // namespace rb
