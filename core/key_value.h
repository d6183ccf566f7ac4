// Reading "key=value" lines, the form of settings.txt and of the lobby's replies, and the
// blank trimming their values (and HTTP header values) need.
#pragma once

#include <string>

// Calls visit(key, value) for every line of text that holds an '='; other lines are skipped.
// A line's trailing '\r' is dropped so that files edited on Windows read the same.
template <typename Visit>
void ForEachKeyValueLine(const std::string& text, Visit&& visit) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        visit(line.substr(0, eq), line.substr(eq + 1));
    }
}

// The text without its leading and trailing spaces, tabs and line ends.
inline std::string TrimBlanks(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}
