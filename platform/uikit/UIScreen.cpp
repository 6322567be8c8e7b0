// UIScreen: the one main screen, its size and status bar as the device sets them.
#include "platform/uikit/UIScreen.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/DeviceConfig.h"
#include "platform/uikit/internal/NativeState.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// The runtime class name, shared by the class spec below and the ClassMap registration, so that
// the native class and the UIScreen wrapper are paired by the same string.
constexpr const char* UIScreenClassName = "UIScreen";

// Made on first request and kept for the process, as on the phone.
Handle MainScreen(Handle, Selector)
{
    // A function-local static: the lambda runs once, on the first mainScreen message, and the
    // alloc/init result is kept for the life of the process, so every later call returns the same
    // handle.
    static Handle screen = [] {
        static Selector allocSel = Sel("alloc");
        static Selector initSel = Sel("init");
        return Send<Handle>(Send<Handle>(GetClass(UIScreenClassName), allocSel), initSel);
    }();
    return screen;
}

// The instance stores nothing of its own: each read asks the device configuration afresh.
RectangleF Bounds(Handle, Selector) { return ScreenBounds(); }

// Named with Imp so it does not shadow the internal ApplicationFrame it forwards to.
RectangleF ApplicationFrameImp(Handle, Selector) { return ApplicationFrame(); }

}  // namespace

ClassSpec UIScreenClass()
{
    return {UIScreenClassName,
            "NSObject",
            {},
            {
                ClassMethod<&MainScreen>("mainScreen"),
                InstanceMethod<&Bounds>("bounds"),
                InstanceMethod<&ApplicationFrameImp>("applicationFrame"),
            }};
}

}  // namespace internal

namespace {
// Constructed during static initialisation, so the wrapper type is mapped to the class name before
// any code asks for a UIScreen wrapper.
const struct Registrar {
    Registrar() { ClassMap::Add<UIScreen>(internal::UIScreenClassName); }
} registrar;
}  // namespace

UIScreen::~UIScreen() = default;

std::shared_ptr<UIScreen> UIScreen::MainScreen()
{
    // Goes through the native class method, so the wrapper and native callers get the same single
    // screen object.
    static Selector sel = Sel("mainScreen");
    return GetWrapper<UIScreen>(Send<Handle>(GetClass(internal::UIScreenClassName), sel), "UIScreen");
}

RectangleF UIScreen::Bounds() const
{
    static Selector sel = Sel("bounds");
    return Send<RectangleF>(GetHandle(), sel);
}

RectangleF UIScreen::ApplicationFrame() const
{
    static Selector sel = Sel("applicationFrame");
    return Send<RectangleF>(GetHandle(), sel);
}

}  // namespace UIKit
