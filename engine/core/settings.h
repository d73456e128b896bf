#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

// Named settings of the program, each with a default and a check of its values. They are defined once
// at start-up (the app holds the table) and overridden from the command line; an unknown name or a
// bad value is an error the caller shows before anything runs.
class Settings {
public:
    enum class Kind { String, Url, Bool01, Number, Fraction, Choice };  // Fraction: 0 to 1
    struct Definition {
        std::string name;
        std::string defaultValue;
        Kind kind = Kind::String;
        // Kind::Choice: the values. Kind::Url: the schemes accepted, in lower case (any case matches);
        // none listed: http, https, market and file.
        std::vector<std::string> choices;
        std::string help;
        // A further check of a value that passed its kind's: "" to accept, else the reason.
        std::function<std::string(std::string_view)> check;
    };

    static void Define(Definition d);
    static void ClearForTests();
    // Returns "" when set, or the reason it was refused.
    static std::string Set(std::string_view name, std::string_view value);
    static std::string Get(std::string_view name);  // "" for an unknown name
    static double GetNumber(std::string_view name);
    static bool GetBool(std::string_view name);
    static bool IsDefined(std::string_view name);
    static std::vector<Definition> All();
    // Tells every listener after a change (stand-ins follow their behaviour settings at run time).
    static void OnChange(std::function<void(const std::string& name)> listener);
};

}  // namespace rb
