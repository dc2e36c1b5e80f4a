// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vespra {

// The command-line conventions every Vespra program keeps: --help prints the
// usage to standard output and exits 0, --version prints the version, and an
// unknown option (or one missing its value) prints the usage to standard
// error and exits 2.
class ProgramOptions {
public:
    ProgramOptions(const char* program, const char* usage) : program_(program), usage_(usage) {}

    // An option followed by a value.
    void value(std::string name, std::function<void(const char*)> take) {
        options_.push_back({std::move(name), true, [take = std::move(take)](const char* v) { take(v); }});
    }
    // An option on its own.
    void flag(std::string name, std::function<void()> take) {
        options_.push_back({std::move(name), false, [take = std::move(take)](const char*) { take(); }});
    }
    // Words that are not options, in order (a folder, say); without it they are refused.
    void operands(std::function<bool(const char*)> take) { operand_ = std::move(take); }
    // A mistake is said in one line that names it and points to --help, not
    // the whole usage: by say (whether the option's value was missing, and
    // the word), in the program's words.
    void brief(std::function<int(bool missingValue, const std::string& word)> say) { brief_ = std::move(say); }

    // "-5:00", "-3": an amount taken away, an operand rather than an option.
    static bool isNegativeAmount(const std::string& word) {
        return word.size() > 1 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
    }

    // Empty when the program is to go on; else the exit status.
    std::optional<int> parse(int argc, char** argv) const {
        for (int i = 1; i < argc; ++i) {
            const std::string word = argv[i];
            if (word == "--help" || word == "-h") {
                std::fputs(usage_, stdout);
                return 0;
            }
            if (word == "--version") {
                std::printf("%s %s\n", program_, VESPRA_VERSION);
                return 0;
            }
            const Option* option = find(word);
            if (option && option->takesValue && i + 1 < argc) {
                option->take(argv[++i]);
            } else if (option && !option->takesValue) {
                option->take(nullptr);
            } else if (!option && (word.rfind("-", 0) != 0 || isNegativeAmount(word)) && operand_ &&
                       operand_(argv[i])) {
            } else if (brief_) {
                return brief_(option != nullptr, word);
            } else {
                std::fputs(usage_, stderr);
                return 2;
            }
        }
        return std::nullopt;
    }

private:
    struct Option {
        std::string name;
        bool takesValue;
        std::function<void(const char*)> take;
    };
    const Option* find(const std::string& name) const {
        for (const Option& option : options_)
            if (option.name == name) return &option;
        return nullptr;
    }

    const char* program_;
    const char* usage_;
    std::vector<Option> options_;
    std::function<bool(const char*)> operand_;
    std::function<int(bool, const std::string&)> brief_;
};

}  // namespace vespra
