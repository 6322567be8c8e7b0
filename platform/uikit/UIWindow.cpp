// UIWindow: the application's key window; the key window's tree is the screen. Several
// windows and window levels are not provided (the last made key is the screen).
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/internal/Application.h"
#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

void MakeKeyAndVisible(Handle self, Selector)
{
    SharedApplicationState().keyWindow = Retained::Retain(self);
    StateOf<ViewState>(self).hidden = false;
}

bool IsKeyWindow(Handle self, Selector)
{
    Handle app = SharedApplication();
    return app && SharedApplicationState().keyWindow.Get() == self;
}

}  // namespace

ClassSpec UIWindowClass()
{
    return {UIWindowClassName,
            UIViewClassName,
            {},
            {
                InstanceMethod<&MakeKeyAndVisible>("makeKeyAndVisible"),
                InstanceMethod<&IsKeyWindow>("isKeyWindow"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UIWindow>(internal::UIWindowClassName); }
} registrar;
}  // namespace

UIWindow::~UIWindow() = default;

void UIWindow::MakeKeyAndVisible()
{
    static Selector sel = Sel("makeKeyAndVisible");
    SendMessage<void>(sel);
}

bool UIWindow::IsKeyWindow() const
{
    static Selector sel = Sel("isKeyWindow");
    return Send<bool>(GetHandle(), sel);
}

}  // namespace UIKit
