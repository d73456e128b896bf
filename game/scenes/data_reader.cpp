/*
 * Loads a JSON file and gives checked access to its contents. ReadJsonFile returns the parsed
 * tree; a Node wraps one object in it together with the path that led there, and Child and Array
 * go deeper while extending that path. The typed getters test kind and range before they convert,
 * and report trouble as a DataError that names the place and the reason. A key set to null counts
 * as absent throughout. A fallback covers only an absent key: a value that is present but wrong
 * still throws.
 */
#include "game/scenes/data_reader.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace rb::game::data {

namespace {
// Line and column of a byte offset, for syntax errors a person can find in an editor.
std::string LineAndColumn(const std::string& text, size_t byte) {
    int line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Up to 60 bytes pass unchanged; longer text becomes its first 57 and three dots, which is 60
// again.
std::string Shorten(const std::string& s) { return s.size() > 60 ? s.substr(0, 57) + "..." : s; }
}  // namespace

// The messages do not name the file, so the caller has to add its name when reporting them.
nlohmann::json ReadJsonFile(const std::filesystem::path& file) {
    std::error_code ec;
    // With the error code, a failing file system query does not throw an exception of its own; it
    // ends up here as a missing file.
    if (!std::filesystem::exists(file, ec)) throw DataError("the file is missing");
    if (std::filesystem::is_directory(file, ec)) throw DataError("is a folder, not a data file");
    const auto size = std::filesystem::file_size(file, ec);
    // The limit is 8 MiB (8,388,608 bytes). If the size cannot be told, the test is passed over
    // and opening the file decides.
    if (!ec && size > (8u << 20)) throw DataError("the file is too large for a data file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DataError("the file cannot be read");
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        std::string why = e.what();
        // nlohmann's message starts with "[json.exception.parse_error.101] parse error at ..."; keep the
        // reason after the last ": " and say where in lines and columns.
        const auto colon = why.rfind(": ");
        if (colon != std::string::npos) why = why.substr(colon + 2);
        // The parser counts bytes from 1 and LineAndColumn takes an offset from 0, hence the
        // subtraction; a 0 is kept from wrapping round to a huge offset.
        throw DataError("not valid JSON at " + LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " + why);
    }
}

// An empty path means the top of the file. Since anything but an object is refused here, the other
// methods can look up keys without testing for it.
Node::Node(const nlohmann::json& j, std::string path) : j_(j), path_(std::move(path)) {
    if (!j_.is_object()) throw DataError((path_.empty() ? std::string("the file") : path_) + ": expected an object");
}

// With path "a.b[2]" and key "c" this gives "a.b[2].c"; at the top of the file it is the key
// alone.
std::string Node::Where(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

// Never returns. The getters rely on that: the code after a failed test goes on as if the test had
// passed. An empty key blames the node itself.
void Node::Fail(const std::string& key, const std::string& why) const {
    throw DataError((key.empty() ? (path_.empty() ? std::string("the file") : path_) : Where(key)) + ": " + why);
}

// Catches misspelt keys, which would otherwise be ignored in silence or replaced by a fallback. It
// stops at the first unknown key and lists the permitted ones.
void Node::Allow(std::initializer_list<const char*> keys) const {
    std::set<std::string> known(keys.begin(), keys.end());
    for (auto it = j_.begin(); it != j_.end(); ++it)
        if (!known.count(it.key())) {
            std::string list;
            for (const char* k : keys) list += (list.empty() ? "" : ", ") + std::string(k);
            Fail(it.key(), "unknown key (known here: " + list + ")");
        }
}

// The order matters: at() throws the library's own exception for a key that does not exist.
bool Node::Has(const char* key) const { return j_.contains(key) && !j_.at(key).is_null(); }

const nlohmann::json& Node::Raw(const char* key) const {
    if (!Has(key)) Fail(key, "is missing");
    return j_.at(key);
}

Node Node::Child(const char* key) const {
    const auto& v = Raw(key);
    if (!v.is_object()) Fail(key, "expected an object");
    return Node(v, Where(key));
}

std::optional<Node> Node::OptionalChild(const char* key) const {
    if (!Has(key)) return std::nullopt;
    return Child(key);
}

// Takes lists of objects only. Required means that the key must be there; an empty list still
// passes. Indices in messages start at 0.
std::vector<Node> Node::Array(const char* key, bool required) const {
    std::vector<Node> out;
    if (!Has(key)) {
        if (required) Fail(key, "is missing");
        return out;
    }
    const auto& v = j_.at(key);
    if (!v.is_array()) Fail(key, "expected a list");
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string where = Where(key) + "[" + std::to_string(i) + "]";
        if (!v[i].is_object()) throw DataError(where + ": expected an object");
        out.emplace_back(v[i], where);
    }
    return out;
}

std::string Node::String(const char* key) const {
    const auto& v = Raw(key);
    if (!v.is_string()) Fail(key, "expected a text in quotes");
    return v.get<std::string>();
}

std::string Node::String(const char* key, const std::string& fallback) const {
    return Has(key) ? String(key) : fallback;
}

int Node::Int(const char* key, int lo, int hi) const {
    const auto& v = Raw(key);
    // A number written with a decimal point, such as 3.0, is refused although its value is whole.
    if (!v.is_number_integer()) Fail(key, "expected a whole number, got " + Shorten(v.dump()));
    // Held in a wider type until the range is checked, so 3000000000 is reported as out of range
    // instead of being cut down to an int. Both limits are allowed values.
    const long long n = v.get<long long>();
    if (n < lo || n > hi)
        Fail(key, std::to_string(n) + " is out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return static_cast<int>(n);
}

// The fallback is returned as it is; lo and hi apply only to a value from the file.
int Node::Int(const char* key, int lo, int hi, int fallback) const { return Has(key) ? Int(key, lo, hi) : fallback; }

namespace {
// Prints a limit without trailing zeros: 0.5 stays "0.5", where std::to_string would give
// "0.500000".
std::string Num(float f) {
    std::ostringstream s;
    s << f;
    return s.str();
}
}  // namespace

float Node::Number(const char* key, float lo, float hi) const {
    const auto& v = Raw(key);
    // Whole numbers are accepted here too, so 2 and 2.0 both pass.
    if (!v.is_number()) Fail(key, "expected a number, got " + Shorten(v.dump()));
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi)
        Fail(key, Shorten(v.dump()) + " is out of range (" + Num(lo) + " to " + Num(hi) + ")");
    return static_cast<float>(d);
}

float Node::Number(const char* key, float lo, float hi, float fallback) const {
    return Has(key) ? Number(key, lo, hi) : fallback;
}

bool Node::Bool(const char* key) const {
    const auto& v = Raw(key);
    if (!v.is_boolean()) Fail(key, "expected true or false");
    return v.get<bool>();
}

bool Node::Bool(const char* key, bool fallback) const { return Has(key) ? Bool(key) : fallback; }

// Takes the place as ready text because list elements, which have an index and no key, are read
// through it as well.
glm::vec3 Node::ToVec3(const nlohmann::json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3) throw DataError(where + ": expected three numbers [x, y, z]");
    glm::vec3 out;
    for (int i = 0; i < 3; ++i) {
        if (!v[static_cast<size_t>(i)].is_number()) throw DataError(where + ": expected three numbers [x, y, z]");
        const double d = v[static_cast<size_t>(i)].get<double>();
        // Beyond this the physics world loses precision; no level is that large.
        if (!std::isfinite(d) || std::abs(d) > 100000.0) throw DataError(where + ": a coordinate is out of range");
        out[i] = static_cast<float>(d);
    }
    return out;
}

glm::vec3 Node::Vec3(const char* key) const { return ToVec3(Raw(key), Where(key)); }

glm::vec3 Node::Vec3(const char* key, glm::vec3 fallback) const { return Has(key) ? Vec3(key) : fallback; }

std::vector<glm::vec3> Node::Vec3List(const char* key, bool required) const {
    std::vector<glm::vec3> out;
    if (!Has(key)) {
        if (required) Fail(key, "is missing");
        return out;
    }
    const auto& v = j_.at(key);
    if (!v.is_array()) Fail(key, "expected a list of [x, y, z] points");
    for (size_t i = 0; i < v.size(); ++i) out.push_back(ToVec3(v[i], Where(key) + "[" + std::to_string(i) + "]"));
    return out;
}

std::vector<std::string> Node::StringList(const char* key, bool required) const {
    std::vector<std::string> out;
    if (!Has(key)) {
        if (required) Fail(key, "is missing");
        return out;
    }
    const auto& v = j_.at(key);
    if (!v.is_array()) Fail(key, "expected a list of texts");
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_string()) throw DataError(Where(key) + "[" + std::to_string(i) + "]: expected a text in quotes");
        out.push_back(v[i].get<std::string>());
    }
    return out;
}

// "#rrggbb" or [r, g, b] in 0..1.
glm::vec3 ReadColor(const Node& n, const char* key, glm::vec3 fallback) {
    // The fallback is for an absent key only; a malformed colour throws.
    if (!n.Has(key)) return fallback;
    const auto& v = n.Raw(key);
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // The length is tested first, so the indices up to 6 below stay inside the string.
        if (s.size() == 7 && s[0] == '#') {
            glm::vec3 c;
            bool good = true;
            for (int i = 0; i < 3; ++i) {
                // The pairs start at 1, 3 and 5: "#ff8000" gives 255, 128 and 0, which become 1.0,
                // about 0.502 and 0.0. A bad digit only clears the flag, and the channels worked
                // out from it are then dropped.
                const int hi = hex(s[static_cast<size_t>(1 + 2 * i)]), lo = hex(s[static_cast<size_t>(2 + 2 * i)]);
                if (hi < 0 || lo < 0) good = false;
                c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (good) return c;
        }
        n.Fail(key, "expected a colour \"#rrggbb\" or [r, g, b] from 0 to 1");
    }
    // From here on the value is not a string. Vec3 rejects anything but three numbers, and the
    // loop then narrows its wide coordinate range to 0 to 1.
    glm::vec3 c = n.Vec3(key);
    for (int i = 0; i < 3; ++i)
        if (c[i] < 0.0f || c[i] > 1.0f) n.Fail(key, "colour channels go from 0 to 1");
    return c;
}

}  // namespace rb::game::data
