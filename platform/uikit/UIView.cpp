// UIView: frame, view tree, background colour and hidden flag, as on the phone; no drawing
// back end (drawRect: is the application's to override and nothing here calls it).
#include "platform/uikit/UIView.h"

#include "platform/objc/BridgeEntries.h"
#include "platform/uikit/internal/ClassSpecs.h"
#include "platform/uikit/internal/Views.h"

#include <algorithm>

namespace UIKit {

using namespace ObjCRuntime;

namespace internal {
namespace {

// The designated initialiser. It runs the superclass init first. The frame is stored only when
// init returned an object; a nil result is passed back unchanged.
Handle InitWithFrame(Handle self, Selector, RectangleF frame)
{
    static Selector initSel = Sel("init");
    Handle result = SendToSuperclassOf<Handle>(UIViewClassName, self, initSel);
    if (result) StateOf<ViewState>(result).frame = frame;
    return result;
}

// init and initWithCoder: (any coder; nothing is decoded) go through the designated initialiser.
Handle Init(Handle self, Selector)
{
    // Sent through the runtime, so a subclass's own initWithFrame: runs; the frame is the zero
    // rectangle.
    static Selector sel = Sel("initWithFrame:");
    return Send<Handle>(self, sel, RectangleF{});
}

Handle InitWithCoder(Handle self, Selector selector, Handle) { return Init(self, selector); }

void Dealloc(Handle self, Selector selector)
{
    // Clears each child's superview back-pointer before the state, and with it the list that
    // retains the children, is freed. A child that outlives this view then does not point at it.
    // PeekState may give null, and such views and children are skipped.
    if (ViewState* state = PeekState<ViewState>(self)) {
        for (const Retained& child : state->subviews)
            if (ViewState* childState = PeekState<ViewState>(child.Get())) childState->superview = nullptr;
    }
    DeallocImp<ViewState>(self, selector);
}

RectangleF Frame(Handle self, Selector) { return StateOf<ViewState>(self).frame; }

void SetFrame(Handle self, Selector, RectangleF frame) { StateOf<ViewState>(self).frame = frame; }

void AddSubview(Handle self, Selector, Handle view)
{
    // A nil view is ignored without error.
    if (!view) return;  // as on the phone: nothing to add
    RequireKind(view, UIViewClassName, "addSubview:");
    // Walks from self up through its superviews. Adding the view itself or any ancestor would make
    // a cycle. For example, with A containing B, [B addSubview:A] meets A at the second step and
    // throws.
    for (Handle v = self; v; v = StateOf<ViewState>(v).superview)
        if (v == view)
            throw Platform::PlatformError(Platform::ErrorKind::Runtime,
                                          "addSubview: a view cannot be added to itself or to one of its subviews");
    // The end index appends the view, putting it in front of its existing siblings.
    InsertSubview(self, view, StateOf<ViewState>(self).subviews.size());
}

void RemoveFromSuperviewImp(Handle self, Selector) { RemoveFromSuperview(self); }

Handle Superview(Handle self, Selector) { return StateOf<ViewState>(self).superview; }

// A new autoreleased array, as the phone's copy of the list.
Handle Subviews(Handle self, Selector)
{
    // A snapshot of the current children: later changes to the tree do not alter the returned
    // array.
    std::vector<Handle> handles;
    for (const Retained& child : StateOf<ViewState>(self).subviews) handles.push_back(child.Get());
    static Selector sel = Sel("arrayWithObjects:count:");
    return Send<Handle>(GetClass("NSArray"), sel, handles.data(), static_cast<unsigned long>(handles.size()));
}

void SetBackgroundColor(Handle self, Selector, Handle color)
{
    // nil is accepted and clears the colour; any non-nil object that is not a UIColor is rejected
    // by RequireKind.
    if (color) RequireKind(color, "UIColor", "setBackgroundColor:");
    StateOf<ViewState>(self).backgroundColor = Retained::Retain(color);
}

Handle BackgroundColor(Handle self, Selector) { return StateOf<ViewState>(self).backgroundColor.Get(); }

bool IsHidden(Handle self, Selector) { return StateOf<ViewState>(self).hidden; }

void SetHidden(Handle self, Selector, bool hidden) { StateOf<ViewState>(self).hidden = hidden; }

// The base drawRect: draws nothing. It is registered so that the super send in UIView::DrawRect
// finds an implementation.
void DrawRect(Handle, Selector, RectangleF) {}

}  // namespace

// Shared with the view controller's modal swap, which needs to place a view at a given position
// rather than only at the end.
void InsertSubview(Handle parent, Handle child, std::size_t index)
{
    // The extra reference keeps the child alive while it is taken from its old superview, which
    // may have held its last reference. It is then moved into the new list.
    Retained keep = Retained::Retain(child);
    // Removal comes first, so index refers to the list after the child left it; this matters when
    // the child moves within the same parent.
    RemoveFromSuperview(child);
    auto& subviews = StateOf<ViewState>(parent).subviews;
    // An index past the end appends: with 3 subviews, index 10 inserts at 3.
    index = std::min(index, subviews.size());
    subviews.insert(subviews.begin() + static_cast<std::ptrdiff_t>(index), std::move(keep));
    // The superview link is a plain handle: the parent owns the child through its subviews list,
    // never the reverse.
    StateOf<ViewState>(child).superview = parent;
}

void RemoveFromSuperview(Handle view)
{
    ViewState& state = StateOf<ViewState>(view);
    Handle parent = state.superview;
    // A view without a superview is left as it is.
    if (!parent) return;
    state.superview = nullptr;
    auto& subviews = StateOf<ViewState>(parent).subviews;
    auto it = std::find_if(subviews.begin(), subviews.end(), [&](const Retained& r) { return r.Get() == view; });
    // The parent no longer lists the view; the back-pointer has already been cleared, so there is
    // nothing else to undo.
    if (it == subviews.end()) return;
    Retained gone = std::move(*it);
    subviews.erase(it);
    // gone ends here, after the list is consistent: the release may end the view.
}

std::optional<std::size_t> IndexInSuperview(Handle view)
{
    // Gives none when the view has no superview or is not in that superview's list; otherwise a
    // linear search gives its position.
    Handle parent = StateOf<ViewState>(view).superview;
    if (!parent) return std::nullopt;
    const auto& subviews = StateOf<ViewState>(parent).subviews;
    for (std::size_t i = 0; i < subviews.size(); ++i)
        if (subviews[i].Get() == view) return i;
    return std::nullopt;
}

bool IsInWindow(Handle view)
{
    // Checks the view itself and every ancestor, so a window counts as being in a window.
    for (Handle v = view; v; v = StateOf<ViewState>(v).superview)
        if (IsKindOf(v, UIWindowClassName)) return true;
    return false;
}

ClassSpec UIViewClass()
{
    // UIView uses its own Dealloc instead of DeallocMethod, because it must clear its children's
    // back-pointers before the state is freed. isHidden and hidden share one implementation.
    return {UIViewClassName,
            "UIResponder",
            {StateVariable<ViewState>()},
            {
                InstanceMethod<&InitWithFrame>("initWithFrame:"),
                InstanceMethod<&Init>("init"),
                InstanceMethod<&InitWithCoder>("initWithCoder:"),
                InstanceMethod<&Dealloc>("dealloc"),
                InstanceMethod<&Frame>("frame"),
                InstanceMethod<&SetFrame>("setFrame:"),
                InstanceMethod<&AddSubview>("addSubview:"),
                InstanceMethod<&RemoveFromSuperviewImp>("removeFromSuperview"),
                InstanceMethod<&Superview>("superview"),
                InstanceMethod<&Subviews>("subviews"),
                InstanceMethod<&SetBackgroundColor>("setBackgroundColor:"),
                InstanceMethod<&BackgroundColor>("backgroundColor"),
                InstanceMethod<&IsHidden>("isHidden"),
                InstanceMethod<&IsHidden>("hidden"),
                InstanceMethod<&SetHidden>("setHidden:"),
                InstanceMethod<&DrawRect>("drawRect:"),
            }};
}

}  // namespace internal

namespace {
// Maps the UIView wrapper to the class name during static initialisation.
const struct Registrar {
    Registrar() { ClassMap::Add<UIView>(internal::UIViewClassName); }
} registrar;
}  // namespace

// The wrapper is built without a handle. It then takes whatever initWithFrame: returns, since an
// initialiser may answer a different object.
UIView::UIView(RectangleF frame) : NSObject(Foundation::AllocOnlyFlag)
{
    static Selector sel = Sel("initWithFrame:");
    SetHandle(SendMessage<Handle>(sel, frame));
}

UIView::~UIView() = default;

RectangleF UIView::Frame() const
{
    static Selector sel = Sel("frame");
    return Send<RectangleF>(GetHandle(), sel);
}

void UIView::SetFrame(RectangleF frame)
{
    static Selector sel = Sel("setFrame:");
    SendMessage<void>(sel, frame);
}

void UIView::AddSubview(const std::shared_ptr<UIView>& view)
{
    static Selector sel = Sel("addSubview:");
    // A null wrapper is sent as nil, which the native addSubview: ignores.
    SendMessage<void>(sel, view ? view->GetHandle() : Handle{});
}

void UIView::RemoveFromSuperview()
{
    static Selector sel = Sel("removeFromSuperview");
    SendMessage<void>(sel);
}

std::shared_ptr<UIView> UIView::Superview() const
{
    static Selector sel = Sel("superview");
    return GetWrapper<UIView>(Send<Handle>(GetHandle(), sel), "UIView");
}

std::vector<std::shared_ptr<UIView>> UIView::Subviews() const
{
    static Selector sel = Sel("subviews");
    static Selector countSel = Sel("count");
    static Selector objectAtSel = Sel("objectAtIndex:");
    // The array is autoreleased by the native method and read at once. Each element is wrapped in
    // turn, in the order of the native list.
    Handle array = Send<Handle>(GetHandle(), sel);
    std::vector<std::shared_ptr<UIView>> result;
    unsigned long count = Send<unsigned long>(array, countSel);
    for (unsigned long i = 0; i < count; ++i)
        result.push_back(GetWrapper<UIView>(Send<Handle>(array, objectAtSel, i), "UIView"));
    return result;
}

void UIView::SetBackgroundColor(const UIColorRef& color)
{
    static Selector sel = Sel("setBackgroundColor:");
    // A null wrapper clears the colour.
    SendMessage<void>(sel, color ? color->GetHandle() : Handle{});
}

UIColorRef UIView::BackgroundColor() const
{
    static Selector sel = Sel("backgroundColor");
    return GetWrapper<UIColor>(Send<Handle>(GetHandle(), sel), "UIColor");
}

bool UIView::Hidden() const
{
    static Selector sel = Sel("isHidden");
    return Send<bool>(GetHandle(), sel);
}

void UIView::SetHidden(bool hidden)
{
    static Selector sel = Sel("setHidden:");
    SendMessage<void>(sel, hidden);
}

void UIView::DrawRect(RectangleF rect)
{
    static Selector sel = Sel("drawRect:");
    // The super send starts at the nearest class the bridge did not make. A C++ subclass that
    // overrides DrawRect and calls this base form therefore reaches the native drawRect: instead
    // of its own override again.
    SuperRecord record{GetHandle(), NearestNativeAncestor(ClassOf(GetHandle()))};
    SendSuper<void>(&record, sel, rect);
}

}  // namespace UIKit
