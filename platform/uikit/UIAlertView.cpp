// UIAlertView: title, message, delegate and cancel button; show puts it on the application's
// alert stack and returns at once, as on the phone. Other buttons are not provided.
#include "platform/uikit/UIAlertView.h"

#include "platform/uikit/internal/Application.h"
#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

#include <algorithm>

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// The phone's initialiser is variadic (other button titles, nil-terminated); here the first
// of those titles is a plain argument and must be nil.
Handle InitWithTitle(Handle self, Selector, Handle title, Handle message, Handle delegate, Handle cancelTitle,
                     Handle otherTitles)
{
    static const char* const use = "initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:";
    if (otherTitles)
        throw Platform::PlatformError(Platform::ErrorKind::NotProvided,
                                      std::string(use) + ": other button titles are not provided");
    static Selector initSel = Sel("initWithFrame:");
    Handle result = SendToSuperclassOf<Handle>(UIAlertViewClassName, self, initSel, RectangleF{});
    if (!result) return result;
    auto& state = StateOf<AlertViewState>(result);
    state.title = TextOf(title, use).value_or("");
    state.message = TextOf(message, use).value_or("");
    state.cancelButtonTitle = TextOf(cancelTitle, use).value_or("");
    // Held while the alert lives, so a dismissal never reaches an ended delegate (the phone
    // keeps a weak reference).
    state.delegate = Retained::Retain(delegate);
    return result;
}

void Show(Handle self, Selector)
{
    auto& alerts = SharedApplicationState().alerts;
    if (std::any_of(alerts.begin(), alerts.end(), [&](const Retained& a) { return a.Get() == self; })) return;
    alerts.push_back(Retained::Retain(self));
}

}  // namespace

ClassSpec UIAlertViewClass()
{
    return {UIAlertViewClassName,
            UIViewClassName,
            {StateVariable<AlertViewState>()},
            {
                DeallocMethod<AlertViewState>(),
                InstanceMethod<&InitWithTitle>("initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"),
                InstanceMethod<&Show>("show"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UIAlertView>(internal::UIAlertViewClassName); }
} registrar;
}  // namespace

UIAlertView::UIAlertView(std::string_view title, std::string_view message, const Foundation::NSObjectRef& delegate,
                         std::string_view cancelButtonTitle)
    : UIView(Foundation::AllocOnlyFlag)
{
    static Selector sel = Sel("initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:");
    internal::Retained t = internal::NewString(title);
    internal::Retained m = internal::NewString(message);
    internal::Retained c = internal::NewString(cancelButtonTitle);
    SetHandle(SendMessage<Handle>(sel, t.Get(), m.Get(), delegate ? delegate->GetHandle() : Handle{}, c.Get(),
                                  Handle{}));
}

UIAlertView::~UIAlertView() = default;

void UIAlertView::Show()
{
    static Selector sel = Sel("show");
    SendMessage<void>(sel);
}

}  // namespace UIKit
