/*
 * Reduces port names to a form fit for storing and comparing: portNameKey() runs FilterChars(),
 * then RemoveSpaces(), then lowers the case, so "USB Midi-Port 1" becomes "usbmidiport1". A name
 * without plain letters or digits gives an empty key.
 */
#include "shell/TextFilters.h"

#include <algorithm>
#include <cctype>

namespace shell {

std::string FilterChars(const std::string& s) {
    std::string out;
    for (char c : s) {
        bool digit = c >= '0' && c <= '9';
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (c == ' ' || digit || letter)
            out += c;
    }
    return out;
}

std::string RemoveSpaces(const std::string& s) {
    std::string out = s;
    std::erase(out, ' ');
    return out;
}

std::string portNameKey(const std::string& name) {
    std::string key = RemoveSpaces(FilterChars(name));
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

} // namespace shell
