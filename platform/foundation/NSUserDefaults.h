// Wrapper of NSUserDefaults, and the placement of its file in a directory of our choice.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <filesystem>
#include <string_view>

namespace Foundation {

class NSUserDefaults : public NSObject {
public:
    using NSObject::NSObject;
    ~NSUserDefaults() override;

    static std::shared_ptr<NSUserDefaults> StandardUserDefaults();

    // objectForKey:; none when the key holds no value.
    NSObjectRef ObjectForKey(std::string_view key) const;
    // setObject:forKey:, replacing what the key held.
    void SetObjectForKey(const NSObjectRef& value, std::string_view key);
    void RemoveObjectForKey(std::string_view key);
    // Writes the store out now.
    bool Synchronize();

    // Empties the process's own domain: a fresh installation for the next test.
    static void ResetStandardForTesting();
};

using NSUserDefaultsRef = std::shared_ptr<NSUserDefaults>;

// Puts the process's user-defaults file into `directory`. GNUstep reads its configuration
// when it loads, so the first call re-executes the process (same arguments) with the
// configuration in place and returns only in the process that has it. Call it first in main.
void PlaceUserDefaults(const std::filesystem::path& directory, char** argv);

// The directory the user-defaults file lives in, when PlaceUserDefaults placed it.
std::filesystem::path UserDefaultsDirectory();

}  // namespace Foundation
