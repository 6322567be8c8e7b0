// Makes the ad library stand-in's classes at library load, after UIKit's.
#include "platform/adsdk/NativeClasses.h"

#include "platform/adsdk/internal/AdSdkInternal.h"
#include "platform/foundation/TextBridge.h"
#include "platform/uikit/NativeClasses.h"

#include <mutex>

namespace AdSdk {

using namespace ObjCRuntime;

void EnsureNativeClasses()
{
    static std::once_flag once;
    // call_once makes concurrent first callers wait for one registration; UIKit's classes go first
    // since the banner's superclass is UIView.
    std::call_once(once, [] {
        UIKit::EnsureNativeClasses();
        RegisterClasses({RequestClassEntry(), RequestErrorClassEntry(), BannerClassEntry()});
    });
}

void Replace(Handle& slot, Handle object)
{
    static const Selector retainSel = Sel("retain");
    static const Selector releaseSel = Sel("release");
    if (slot == object) return;
    Handle old = slot;
    // Retaining before releasing keeps the new object alive when releasing the old one would alone
    // have freed it.
    slot = object ? Send<Handle>(object, retainSel) : nullptr;
    if (old) Send<void>(old, releaseSel);
}

Handle Autoreleased(Handle object)
{
    static const Selector retainSel = Sel("retain");
    static const Selector autoreleaseSel = Sel("autorelease");
    if (!object) return nullptr;
    // This retain balances the autorelease, so a holder's own reference survives the pool
    // draining.
    Send<Handle>(object, retainSel);
    return Send<Handle>(object, autoreleaseSel);
}

Handle NewString(std::string_view text)
{
    static const Selector autoreleaseSel = Sel("autorelease");
    return Send<Handle>(Foundation::NewNativeString(text), autoreleaseSel);
}

std::optional<std::string> TextOf(Handle string)
{
    return Foundation::NativeStringText(string);
}

namespace {
const struct Loader {
    // Its constructor runs during this library's static initialisation, so the classes exist from
    // load.
    Loader() { EnsureNativeClasses(); }
} loader;
}  // namespace

}  // namespace AdSdk
