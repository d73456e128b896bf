/*
 * Keeps the program's settings as text in one table that the static methods share under one mutex.
 * Define enters a setting with its default, Set checks a new value against that definition before
 * storing it and then tells the listeners, and the number and bool getters convert the stored text
 * on each call.
 */
#include "engine/core/settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace rb {

namespace {
// Define fills defs and values together and Set refuses undefined names, so both maps have the
// same keys.
struct Table {
    std::mutex mu;
    std::map<std::string, Settings::Definition, std::less<>> defs;
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::function<void(const std::string&)>> listeners;
};
// Built on first use, so it is ready even for calls made while other static objects are being set
// up.
Table& T() {
    static Table t;
    return t;
}

bool ParseNumber(std::string_view v, double& out) {
    if (v.empty()) return false;
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string s(v);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole text must be used up, so "1.5x" fails, and so do "inf" and "nan".
    return end == s.c_str() + s.size() && std::isfinite(out);
}

std::string Check(const Settings::Definition& d, std::string_view v) {
    switch (d.kind) {
        case Settings::Kind::String: return "";
        case Settings::Kind::Url: {
            static const std::vector<std::string> kAnyScheme = {"http", "https", "market", "file"};
            const std::vector<std::string>& schemes = d.choices.empty() ? kAnyScheme : d.choices;
            const size_t colon = v.find(':');
            std::string scheme(v.substr(0, colon == std::string_view::npos ? 0 : colon));
            for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const auto& s : schemes)
                if (s == scheme && (s == "file" || v.substr(colon + 1, 2) == "//")) return "";
            std::string all;
            // Three schemes a, b and c read "a, b or c".
            for (size_t i = 0; i < schemes.size(); ++i)
                all += (i == 0 ? "" : i + 1 == schemes.size() ? " or " : ", ") + schemes[i];
            return "expected an " + all + " address";
        }
        case Settings::Kind::Bool01: return v == "0" || v == "1" ? "" : "expected 0 or 1";
        case Settings::Kind::Number: {
            double x;
            return ParseNumber(v, x) && x >= 0 ? "" : "expected a number of 0 or more";
        }
        case Settings::Kind::Fraction: {
            double x;
            return ParseNumber(v, x) && x >= 0 && x <= 1 ? "" : "expected a number from 0 to 1";
        }
        case Settings::Kind::Choice:
            for (auto& c : d.choices)
                if (c == v) return "";
            {
                std::string all;
                for (auto& c : d.choices) all += (all.empty() ? "" : ", ") + c;
                return "expected one of " + all;
            }
    }
    return "";
}
}  // namespace

void Settings::Define(Definition d) {
    auto& t = T();
    std::lock_guard lock(t.mu);
    // Defining a name again puts its value back to the default.
    t.values[d.name] = d.defaultValue;
    t.defs[d.name] = std::move(d);
}

void Settings::ClearForTests() {
    auto& t = T();
    std::lock_guard lock(t.mu);
    t.defs.clear();
    t.values.clear();
    t.listeners.clear();
}

std::string Settings::Set(std::string_view name, std::string_view value) {
    std::vector<std::function<void(const std::string&)>> listeners;
    {
        auto& t = T();
        std::lock_guard lock(t.mu);
        auto it = t.defs.find(name);
        if (it == t.defs.end()) return "unknown setting '" + std::string(name) + "'";
        std::string why = Check(it->second, value);
        // Runs with the mutex held, so a check must not call Settings methods, which would lock it
        // again.
        if (why.empty() && it->second.check) why = it->second.check(value);
        if (!why.empty()) return "bad value '" + std::string(value) + "' for " + std::string(name) + ": " + why;
        t.values[std::string(name)] = std::string(value);
        listeners = t.listeners;
    }
    // Called on a copy after the lock is released, so a listener may itself call Get or Set. A
    // value equal to the old one is announced too.
    for (auto& l : listeners) l(std::string(name));
    return "";
}

std::string Settings::Get(std::string_view name) {
    auto& t = T();
    std::lock_guard lock(t.mu);
    auto it = t.values.find(name);
    return it == t.values.end() ? std::string() : it->second;
}

double Settings::GetNumber(std::string_view name) {
    // Text that is not a number, or an unknown name, gives 0.
    double x = 0;
    return ParseNumber(Get(name), x) ? x : 0.0;
}

// Only the exact text "1" is true; "true" is not.
bool Settings::GetBool(std::string_view name) { return Get(name) == "1"; }

bool Settings::IsDefined(std::string_view name) {
    auto& t = T();
    std::lock_guard lock(t.mu);
    return t.defs.count(name) > 0;
}

std::vector<Settings::Definition> Settings::All() {
    auto& t = T();
    std::lock_guard lock(t.mu);
    std::vector<Definition> out;
    // The map is sorted, so the definitions come out in name order.
    for (auto& [n, d] : t.defs) out.push_back(d);
    return out;
}

void Settings::OnChange(std::function<void(const std::string&)> listener) {
    auto& t = T();
    std::lock_guard lock(t.mu);
    t.listeners.push_back(std::move(listener));
}

}  // namespace rb
