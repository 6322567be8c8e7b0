// UIWebView: keeps the page text it was given (a shared page as it is) and its base URL; nothing is rendered, loaded
// or run (the device renders the page as text). Requests and scripts are not provided.
#include "platform/uikit/UIWebView.h"

#include "platform/foundation/TextBridge.h"

#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Text.h"
#include "platform/uikit/internal/Views.h"

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

void LoadHtmlString(Handle self, Selector, Handle html, Handle baseUrl)
{
    static Selector absoluteSel = Sel("absoluteString");
    if (baseUrl) RequireKind(baseUrl, "NSURL", "loadHTMLString:baseURL:");
    auto& state = StateOf<WebViewState>(self);
    // A shared string's page is kept as it is, without a copy; any other string's text is taken.
    Foundation::SharedTextRef page = Foundation::SharedTextOf(html);
    if (!page) page = Foundation::SharedText::Make(TextOf(html, "loadHTMLString:baseURL:").value_or(""));
    std::string base = baseUrl ? TextOf(Send<Handle>(baseUrl, absoluteSel), "NSURL absoluteString").value_or("") : "";
    state.html = std::move(page);
    state.baseUrl = std::move(base);
}

}  // namespace

ClassSpec UIWebViewClass()
{
    return {UIWebViewClassName,
            UIViewClassName,
            {StateVariable<WebViewState>()},
            {
                DeallocMethod<WebViewState>(),
                InstanceMethod<&LoadHtmlString>("loadHTMLString:baseURL:"),
            }};
}

}  // namespace internal

namespace {
const struct Registrar {
    Registrar() { ClassMap::Add<UIWebView>(internal::UIWebViewClassName); }
} registrar;
}  // namespace

UIWebView::~UIWebView() = default;

void UIWebView::LoadHtmlString(const Foundation::SharedTextRef& html, const Foundation::NSURLRef& baseUrl)
{
    static Selector sel = Sel("loadHTMLString:baseURL:");
    internal::Retained page = internal::Retained::Adopt(Foundation::NewSharedNativeString(html));
    SendMessage<void>(sel, page.Get(), baseUrl ? baseUrl->GetHandle() : Handle{});
}

void UIWebView::LoadHtmlString(std::string_view html, const Foundation::NSURLRef& baseUrl)
{
    static Selector sel = Sel("loadHTMLString:baseURL:");
    internal::Retained page = internal::NewString(html);
    SendMessage<void>(sel, page.Get(), baseUrl ? baseUrl->GetHandle() : Handle{});
}

}  // namespace UIKit
