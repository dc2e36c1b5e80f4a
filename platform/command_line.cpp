// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

namespace vespra {

// Splits text in one pass, building the current word in word and pushing it at each unquoted blank
// and at the end. Quoted and bare pieces that touch join up: a"b c"d gives the single word ab cd.
std::optional<std::vector<std::string>> splitCommandLine(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word: '' sets it and yields an empty argument, while
    // repeated blanks yield none.
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            if (++i == text.size()) return std::nullopt;
            word += text[i];
        } else if (c == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            word.append(text.substr(i + 1, end - i - 1));
            // Stops on the closing quote; the loop's ++i then steps past it.
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i == text.size()) return std::nullopt;
                if (text[i] == '"') break;
                // Before any other character the backslash is kept, so "a\b" stays a\b.
                if (text[i] == '\\' && i + 1 < text.size() &&
                    std::string_view("\"\\$`").find(text[i + 1]) != std::string_view::npos)
                    ++i;
                word += text[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace vespra
