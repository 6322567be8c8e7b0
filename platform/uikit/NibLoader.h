// The interface-file loader: creates the objects a file names, sets their properties, builds
// their view trees and connects outlets and actions by name, the owner as File's Owner.
//
// A file is a property list `<name>.nib.plist` whose root dictionary holds up to three arrays:
//   objects = ( { id = label; class = UILabel; frame = "20 60 280 30"; text = "-"; }, ... );
//   outlets = ( { source = "File's Owner"; destination = label; name = rateLabel; }, ... );
//   actions = ( { source = button; target = "File's Owner"; selector = "refresh:"; event = touchUpInside; } );
// See the stand-in's report for the properties each class takes.
#pragma once

#include "platform/objc/Runtime.h"

#include <filesystem>
#include <string>
#include <vector>

namespace UIKit::Nib {

// The name by which outlets and actions refer to the owner.
inline constexpr const char* FilesOwner = "File's Owner";
inline constexpr const char* FileSuffix = ".nib.plist";

// Loads `<main bundle>/<name>.nib.plist`. Returns the top-level objects (those in no view
// tree), autoreleased: what an outlet, a view tree or another owner holds survives the pool.
// A bad file raises a failure naming the file and the item, and connects nothing.
std::vector<ObjCRuntime::Handle> Load(const std::string& name, ObjCRuntime::Handle owner);
// The same from another directory (a bundle other than the main one).
std::vector<ObjCRuntime::Handle> Load(const std::string& name, ObjCRuntime::Handle owner,
                                      const std::filesystem::path& directory);

}  // namespace UIKit::Nib
