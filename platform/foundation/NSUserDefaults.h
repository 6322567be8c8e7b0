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
    // Writes the store out now, when this process changed it since the last write; true when
    // nothing was left to write.
    bool Synchronize();

    // Empties the process's own domain: a fresh installation for the next test.
    static void ResetStandardForTesting();
};

using NSUserDefaultsRef = std::shared_ptr<NSUserDefaults>;

// Puts the process's user-defaults file into `directory`, in this process: call it first in
// main, before anything asks Foundation for a path or the defaults. Fails when GNUstep had
// read its configuration already. `argv` is main's, ending in a null.
void PlaceUserDefaults(const std::filesystem::path& directory, char** argv);

// The directory the user-defaults file lives in, when PlaceUserDefaults placed it.
std::filesystem::path UserDefaultsDirectory();

}  // namespace Foundation
