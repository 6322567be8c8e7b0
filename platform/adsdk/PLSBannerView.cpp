// The library's banner view: keeps what the app tells it and, on a load, shows a placeholder
// where the phone's library would show an ad from the network.
#include "platform/adsdk/internal/AdSdkInternal.h"

namespace AdSdk {

using namespace ObjCRuntime;

namespace {

constexpr const char* StateVariable = "_plsBannerState";

struct BannerState {
    Inspection::BannerRecord record;    // lastRequest and lastError retained
    Handle placeholderLabel = nullptr;  // retained; also one of the banner's subviews
};

// What a banner shows after a load; the network is never asked.
constexpr std::string_view PlaceholderPrefix = "Test ad for unit ";
constexpr std::string_view PlaceholderNoUnit = "Test ad (no ad unit)";
constexpr std::string_view PlaceholderNoRequest = "No ad: the load had no request";

ClassHandle BannerClass()
{
    static const ClassHandle cls = GetClass(Names::BannerClass);
    return cls;
}

// Made on first use, whichever initialiser the banner went through (init, initWithFrame:,
// initWithCoder: all reach UIView's).
BannerState& State(Handle self)
{
    void* raw = nullptr;
    GetInstanceVariable(self, StateVariable, &raw);
    if (!raw) {
        raw = new BannerState;
        SetInstanceVariable(self, StateVariable, raw);
    }
    return *static_cast<BannerState*>(raw);
}

// As on the phone.
void Dealloc(Handle self, Selector selector)
{
    void* raw = nullptr;
    GetInstanceVariable(self, StateVariable, &raw);
    if (auto* state = static_cast<BannerState*>(raw)) {
        SetInstanceVariable(self, StateVariable, nullptr);
        Replace(state->record.lastRequest, nullptr);
        Replace(state->record.lastError, nullptr);
        Replace(state->placeholderLabel, nullptr);
        delete state;
    }
    SuperRecord record{self, Superclass(BannerClass())};
    SendSuper<void>(&record, selector);
}

// Simplified: the placeholder is a label filling the banner as it is framed at the load.
void Show(Handle self, BannerState& state, const std::string& text)
{
    state.record.placeholder = text;
    static const Selector allocSel = Sel("alloc");
    static const Selector initWithFrameSel = Sel("initWithFrame:");
    static const Selector frameSel = Sel("frame");
    static const Selector addSubviewSel = Sel("addSubview:");
    static const Selector setTextSel = Sel("setText:");
    if (!state.placeholderLabel) {
        ClassHandle labelClass = GetClass("UILabel");
        if (!labelClass) return;
        RectangleF frame = Send<RectangleF>(self, frameSel);
        RectangleF bounds{0, 0, frame.width, frame.height};
        state.placeholderLabel = Send<Handle>(Send<Handle>(labelClass, allocSel), initWithFrameSel, bounds);
        Send<void>(self, addSubviewSel, state.placeholderLabel);
    }
    Send<void>(state.placeholderLabel, setTextSel, NewString(text));
}

// As on the phone, except that no ad is fetched: the banner keeps the request and shows a
// placeholder; a load without a request fails with a request error.
void LoadAd(Handle self, Selector, Handle request)
{
    BannerState& state = State(self);
    ++state.record.loadCount;
    Replace(state.record.lastRequest, request);
    if (!request) {
        Replace(state.record.lastError, NewRequestError(NoRequestErrorCode));
        Show(self, state, std::string(PlaceholderNoRequest));
        return;
    }
    Replace(state.record.lastError, nullptr);
    const std::optional<std::string>& unit = state.record.unitIdentifier;
    Show(self, state, unit ? std::string(PlaceholderPrefix) + *unit : std::string(PlaceholderNoUnit));
}

// As on the phone: a string of the identifier, or nil before one is set.
Handle UnitIdentifier(Handle self, Selector)
{
    const std::optional<std::string>& unit = State(self).record.unitIdentifier;
    return unit ? NewString(*unit) : nullptr;
}

// As on the phone: keeps a copy of the text; nil clears it.
void SetUnitIdentifier(Handle self, Selector, Handle text) { State(self).record.unitIdentifier = TextOf(text); }

// As on the phone: the object last set, unchecked.
Handle HostController(Handle self, Selector) { return State(self).record.hostController; }

// As on the phone's library of this age: kept without a reference (assign), so the controller
// that holds its banner is not held by it in turn. Nothing clears it when the controller
// ends; the app sets it to a controller that outlives the banner. Any object is accepted.
void SetHostController(Handle self, Selector, Handle controller) { State(self).record.hostController = controller; }

}  // namespace

ClassSpec BannerClassEntry()
{
    return {Names::BannerClass, "UIView",
            {StateVariableSpec(StateVariable)},
            {InstanceMethod<&Dealloc>("dealloc"),
             InstanceMethod<&LoadAd>(Names::LoadAd),
             InstanceMethod<&UnitIdentifier>(Names::UnitIdentifier),
             InstanceMethod<&SetUnitIdentifier>(Names::SetUnitIdentifier),
             InstanceMethod<&HostController>(Names::HostController),
             InstanceMethod<&SetHostController>(Names::SetHostController)}};
}

namespace Inspection {

std::optional<BannerRecord> Banner(Handle banner)
{
    if (!banner || !BannerClass() || !IsSubclassOf(ClassOf(banner), BannerClass())) return std::nullopt;
    return State(banner).record;
}

}  // namespace Inspection

}  // namespace AdSdk
