// Property-list files as a small C++ tree: texts, arrays and dictionaries.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace UIKit::internal {

struct PlistValue {
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;
    // Numbers and booleans of XML property lists arrive as their text.
    std::variant<std::string, Array, Dictionary> value;

    const std::string* AsText() const { return std::get_if<std::string>(&value); }
    const Array* AsArray() const { return std::get_if<Array>(&value); }
    const Dictionary* AsDictionary() const { return std::get_if<Dictionary>(&value); }
};

// Reads a property list whose root is a dictionary (GNUstep parses the text and XML forms);
// raises a failure naming the file when it is missing, unreadable or of another form.
PlistValue::Dictionary ReadPropertyListFile(const std::filesystem::path& path);

}  // namespace UIKit::internal
