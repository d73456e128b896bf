#pragma once
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

namespace rb::game::data {

// A data file problem: the message names the entry ("checkpoints[2].position: ..."); the loader
// puts the file name in front.
struct DataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a whole JSON file. Syntax errors come back with their line and column.
nlohmann::json ReadJsonFile(const std::filesystem::path& file);

// One JSON object being read, with the path of the entry for messages and a check that every key in
// the file is one the reader knows (a misspelt key would otherwise be silently ignored).
class Node {
public:
    Node(const nlohmann::json& j, std::string path);
    // Keys this object may hold; call once before reading. Anything else is an error.
    void Allow(std::initializer_list<const char*> keys) const;

    bool Has(const char* key) const;
    Node Child(const char* key) const;                   // required object
    std::optional<Node> OptionalChild(const char* key) const;
    std::vector<Node> Array(const char* key, bool required = true) const;  // array of objects
    const nlohmann::json& Raw(const char* key) const;    // required, any type

    std::string String(const char* key) const;
    std::string String(const char* key, const std::string& fallback) const;
    int Int(const char* key, int lo, int hi) const;
    int Int(const char* key, int lo, int hi, int fallback) const;
    float Number(const char* key, float lo, float hi) const;
    float Number(const char* key, float lo, float hi, float fallback) const;
    bool Bool(const char* key) const;
    bool Bool(const char* key, bool fallback) const;
    glm::vec3 Vec3(const char* key) const;
    glm::vec3 Vec3(const char* key, glm::vec3 fallback) const;
    std::vector<glm::vec3> Vec3List(const char* key, bool required = true) const;
    std::vector<std::string> StringList(const char* key, bool required = true) const;

    const std::string& path() const { return path_; }
    [[noreturn]] void Fail(const std::string& key, const std::string& why) const;

    static glm::vec3 ToVec3(const nlohmann::json& j, const std::string& where);

private:
    std::string Where(const std::string& key) const;
    const nlohmann::json& j_;
    std::string path_;
};

// A colour as "#rrggbb" or [r, g, b] from 0 to 1.
glm::vec3 ReadColor(const Node& n, const char* key, glm::vec3 fallback);

}  // namespace rb::game::data
