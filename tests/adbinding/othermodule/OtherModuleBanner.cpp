// The other module's banner subclass; its key function anchors its type information here.
#include "OtherModuleBanner.h"

OtherModuleBanner::~OtherModuleBanner() = default;

std::shared_ptr<OtherModuleBanner> NewOtherModuleBanner(const char* nativeClassName)
{
    ObjCRuntime::ClassMap::AddAllocationOnly<OtherModuleBanner>(nativeClassName);
    return ObjCRuntime::New<OtherModuleBanner>();
}
