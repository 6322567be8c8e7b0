// The other module's wrapper class; its key function anchors its type information here.
#include "OtherModule.h"

OtherModuleObject::~OtherModuleObject() = default;

std::shared_ptr<OtherModuleObject> NewOtherModuleObject()
{
    ObjCRuntime::ClassMap::AddAllocationOnly<OtherModuleObject>("NSObject");
    return ObjCRuntime::New<OtherModuleObject>();
}
