// The library's ad request: what an app says about its viewer, kept for inspection.
#include "platform/adsdk/internal/AdSdkInternal.h"
#include "platform/uikit/UIThread.h"

namespace AdSdk {

using namespace ObjCRuntime;

namespace {

constexpr const char* StateVariable = "_plsRequestState";

struct RequestState {
    Inspection::RequestRecord record;  // testDevices retained
};

constexpr const char* VersionString = "PLS stand-in 1.0";

// Set by tests and read by the library on the UI thread, like everything else here.
struct DefaultAnswer {
    bool active = false;
    Handle object = nullptr;  // retained while active
};

DefaultAnswer& Answer()
{
    static DefaultAnswer* answer = new DefaultAnswer;  // never destroyed: used until exit
    return *answer;
}

ClassHandle RequestClass()
{
    static const ClassHandle cls = GetClass(Names::RequestClass);
    return cls;
}

// Made on first use, so an object that was only allocated still has somewhere to record.
RequestState& State(Handle self)
{
    void* raw = nullptr;
    GetInstanceVariable(self, StateVariable, &raw);
    if (!raw) {
        raw = new RequestState;
        SetInstanceVariable(self, StateVariable, raw);
    }
    return *static_cast<RequestState*>(raw);
}

// As on the phone.
void Dealloc(Handle self, Selector selector)
{
    void* raw = nullptr;
    GetInstanceVariable(self, StateVariable, &raw);
    if (auto* state = static_cast<RequestState*>(raw)) {
        SetInstanceVariable(self, StateVariable, nullptr);
        Replace(state->record.testDevices, nullptr);
        delete state;
    }
    SuperRecord record{self, Superclass(RequestClass())};
    SendSuper<void>(&record, selector);
}

// Simplified: reads nothing from the coder; the request starts empty, as from init.
Handle InitWithCoder(Handle self, Selector, Handle)
{
    static const Selector initSel = Sel("init");
    SuperRecord record{self, Superclass(RequestClass())};
    Handle result = SendSuper<Handle>(&record, initSel);
    if (result) State(result);
    return result;
}

// As on the phone: a new autoreleased request, unless a test has set the answer.
Handle DefaultRequest(Handle cls, Selector)
{
    CHECK_ON_UI_THREAD();
    if (DefaultAnswer& answer = Answer(); answer.active) return Autoreleased(answer.object);
    static const Selector allocSel = Sel("alloc");
    static const Selector initSel = Sel("init");
    static const Selector autoreleaseSel = Sel("autorelease");
    Handle request = Send<Handle>(Send<Handle>(cls, allocSel), initSel);
    return Send<Handle>(request, autoreleaseSel);
}

// As on the phone: an autoreleased version string.
Handle Version(Handle, Selector) { return NewString(VersionString); }

// As on the phone; no range test, what the numbers mean is the ad network's business.
void SetBirthDate(Handle self, Selector, std::int32_t month, std::int32_t day, std::int32_t year)
{
    State(self).record.birthDate = Inspection::BirthDate{month, day, year};
}

// As on the phone; no range test.
void SetCoordinates(Handle self, Selector, float latitude, float longitude, float accuracy)
{
    State(self).record.coordinates = Inspection::Coordinates{latitude, longitude, accuracy};
}

// As on the phone; nil forgets the description.
void SetLocationText(Handle self, Selector, Handle text) { State(self).record.locationText = TextOf(text); }

// Simplified: a nil keyword is ignored (the phone's library would raise).
void AddKeyword(Handle self, Selector, Handle text)
{
    if (auto keyword = TextOf(text)) State(self).record.keywords.push_back(*keyword);
}

// As on the phone: answers the retained object, unchecked.
Handle TestDevices(Handle self, Selector) { return State(self).record.testDevices; }

// As on the phone: retains whatever it is given; nil clears.
void SetTestDevices(Handle self, Selector, Handle devices) { Replace(State(self).record.testDevices, devices); }

// As on the phone: 0 until one is set.
std::int32_t GenderCode(Handle self, Selector) { return State(self).record.genderCode; }

// As on the phone: any value is kept unchanged.
void SetGenderCode(Handle self, Selector, std::int32_t code) { State(self).record.genderCode = code; }

}  // namespace

ClassSpec RequestClassEntry()
{
    return {Names::RequestClass, "NSObject",
            {StateVariableSpec(StateVariable)},
            {InstanceMethod<&Dealloc>("dealloc"),
             InstanceMethod<&InitWithCoder>("initWithCoder:"),
             ClassMethod<&DefaultRequest>(Names::DefaultRequest),
             ClassMethod<&Version>(Names::Version),
             InstanceMethod<&SetBirthDate>(Names::SetBirthDate),
             InstanceMethod<&SetCoordinates>(Names::SetCoordinates),
             InstanceMethod<&SetLocationText>(Names::SetLocationText),
             InstanceMethod<&AddKeyword>(Names::AddKeyword),
             InstanceMethod<&TestDevices>(Names::TestDevices),
             InstanceMethod<&SetTestDevices>(Names::SetTestDevices),
             InstanceMethod<&GenderCode>(Names::GenderCode),
             InstanceMethod<&SetGenderCode>(Names::SetGenderCode)}};
}

namespace Inspection {

std::optional<RequestRecord> Request(Handle request)
{
    if (!request || !RequestClass() || !IsSubclassOf(ClassOf(request), RequestClass())) return std::nullopt;
    return State(request).record;
}

void AnswerDefaultRequestWith(Handle answer)
{
    CHECK_ON_UI_THREAD();
    DefaultAnswer& a = Answer();
    Replace(a.object, answer);
    a.active = true;
}

void AnswerDefaultRequestNormally()
{
    CHECK_ON_UI_THREAD();
    DefaultAnswer& a = Answer();
    Replace(a.object, nullptr);
    a.active = false;
}

std::string VersionText() { return VersionString; }

}  // namespace Inspection

}  // namespace AdSdk
