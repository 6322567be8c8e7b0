// Wrappers of NSArray and NSMutableArray.
#pragma once

#include "platform/objc/ObjectBridge.h"

#include <vector>

namespace Foundation {

class NSArray : public NSObject {
public:
    using NSObject::NSObject;
    ~NSArray() override;

    static std::shared_ptr<NSArray> FromObjects(const std::vector<NSObjectRef>& objects);
    std::size_t Count() const;
    // The wrapper of the object at an index; an index out of range raises the platform's error.
    NSObjectRef ObjectAt(std::size_t index) const;
};

class NSMutableArray : public NSArray {
public:
    using NSArray::NSArray;
    ~NSMutableArray() override;

    void Add(const NSObjectRef& object);
    void RemoveAll();
};

using NSArrayRef = std::shared_ptr<NSArray>;
using NSMutableArrayRef = std::shared_ptr<NSMutableArray>;

}  // namespace Foundation
