// The interface-file loader: creates the objects a file names, sets their properties, builds
// their view trees and connects outlets and actions by name, the owner as File's Owner.
//
// A file is a property list `<name>.nib.plist` (text or XML form) whose root dictionary holds
// up to three arrays; any other key is refused:
//   objects = ( { id = label; class = UILabel; frame = "20 60 280 30"; text = "-"; }, ... );
//   outlets = ( { source = "File's Owner"; destination = label; name = rateLabel; }, ... );
//   actions = ( { source = button; target = "File's Owner"; selector = "refresh:"; event = touchUpInside; } );
// Objects: `id` (unique; "File's Owner" is the owner's) and `class` (any class the runtime
// knows; views get alloc + initWithFrame:, others alloc + init), then properties by class:
//   any view:  frame "x y width height", hidden YES/NO, backgroundColor white/black/clear/
//              flipside, subviews (ids, back to front)
//   UILabel, UITextField: text      UIButton: title      UISwitch: on YES/NO
//   UISegmentedControl: segments (titles), selectedSegmentIndex
//   UISlider: minimumValue, maximumValue, value (the range is set first)
// A property the object's class does not take is refused. Outlets: an object variable of the
// source named `name` (the destination retained), else the source's `set<Name>:`. Actions:
// addTarget:action:forControlEvents: on the source control; the target must have the method;
// events touchUpInside, valueChanged, editingChanged.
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
// A bad file raises a failure naming the file and the item, and connects nothing. A setter
// outlet whose setter refuses its object fails the load too: the setter outlets before it in
// the file are then connected, and nothing else (setter outlets are connected first).
std::vector<ObjCRuntime::Handle> Load(const std::string& name, ObjCRuntime::Handle owner);
// The same from another directory (a bundle other than the main one).
std::vector<ObjCRuntime::Handle> Load(const std::string& name, ObjCRuntime::Handle owner,
                                      const std::filesystem::path& directory);

}  // namespace UIKit::Nib
