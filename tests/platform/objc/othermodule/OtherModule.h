// A wrapper class declared in a module of its own, for module-identity tests.
#pragma once

#include "platform/objc/ObjectBridge.h"

class OtherModuleObject : public Foundation::NSObject {
public:
    using NSObject::NSObject;
    ~OtherModuleObject() override;
};

// Creates one through the factory from inside the other module.
std::shared_ptr<OtherModuleObject> NewOtherModuleObject();
