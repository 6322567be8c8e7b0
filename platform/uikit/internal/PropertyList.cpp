// Property lists read by GNUstep and turned into a C++ tree at once, so the loaders work in C++.
#include "platform/uikit/internal/PropertyList.h"

#include "platform/base/PlatformError.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/internal/NativeState.h"
#include "platform/uikit/internal/Text.h"

namespace UIKit::internal {

using namespace ObjCRuntime;

namespace {

// Every failure here is a Runtime error that names the file, as in "property list a.plist: no such
// file".
Platform::PlatformError Unreadable(const std::filesystem::path& path, const std::string& why)
{
    return Platform::PlatformError(Platform::ErrorKind::Runtime, "property list " + path.string() + ": " + why);
}

// Picks the branch by the object's class and recurses through arrays and dictionaries; path is
// carried only to name the file in errors.
PlistValue Convert(Handle object, const std::filesystem::path& path)
{
    static Selector countSel = Sel("count");
    static Selector objectAtSel = Sel("objectAtIndex:");
    static Selector allKeysSel = Sel("allKeys");
    static Selector objectForKeySel = Sel("objectForKey:");
    static Selector descriptionSel = Sel("description");
    if (Foundation::NSString::IsString(object)) return {Foundation::NSString::TextFrom(object).value_or("")};
    // A number becomes its description text, so 3 reads as "3".
    if (IsKindOf(object, "NSNumber"))
        return {Foundation::NSString::TextFrom(Send<Handle>(object, descriptionSel)).value_or("")};
    if (IsKindOf(object, "NSArray")) {
        PlistValue::Array items;
        // Items keep their native order, with one Convert each.
        unsigned long count = Send<unsigned long>(object, countSel);
        for (unsigned long i = 0; i < count; ++i) items.push_back(Convert(Send<Handle>(object, objectAtSel, i), path));
        return {std::move(items)};
    }
    if (IsKindOf(object, "NSDictionary")) {
        PlistValue::Dictionary entries;
        // The std::map sorts the keys, so allKeys order does not matter; one non-text key fails
        // the whole read.
        Handle keys = Send<Handle>(object, allKeysSel);
        unsigned long count = Send<unsigned long>(keys, countSel);
        for (unsigned long i = 0; i < count; ++i) {
            Handle key = Send<Handle>(keys, objectAtSel, i);
            if (!Foundation::NSString::IsString(key)) throw Unreadable(path, "a dictionary key is not a text");
            entries[*Foundation::NSString::TextFrom(key)] = Convert(Send<Handle>(object, objectForKeySel, key), path);
        }
        return {std::move(entries)};
    }
    // Any other class fails the whole read instead of being skipped.
    throw Unreadable(path, "holds a value of class " + ClassName(ClassOf(object)) +
                               "; only texts, numbers, arrays and dictionaries are read");
}

}  // namespace

PlistValue::Dictionary ReadPropertyListFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    // The file check comes first so that a missing file gets its own message; the error_code keeps
    // is_regular_file from throwing.
    if (!std::filesystem::is_regular_file(path, ignored)) throw Unreadable(path, "no such file");
    static Selector readSel = Sel("dictionaryWithContentsOfFile:");
    Handle dictionary = nullptr;
    try {
        dictionary = Send<Handle>(GetClass("NSDictionary"), readSel, AutoreleasedString(path.string()));
    } catch (...) {
        // GNUstep raises its own exception for some malformed files.
        throw Unreadable(path, "not a readable property list");
    }
    // A nil result covers both a parse failure and a root that is not a dictionary.
    if (!dictionary) throw Unreadable(path, "not a property list with a dictionary at its root");
    PlistValue root = Convert(dictionary, path);
    // Convert of an NSDictionary always yields the Dictionary alternative, so this std::get cannot
    // throw.
    return std::move(std::get<PlistValue::Dictionary>(root.value));
}

}  // namespace UIKit::internal
