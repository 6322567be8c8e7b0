// Typed sends: values of every kind cross a send unchanged; superclass sends skip overrides.
#include "platform/objc/Registration.h"
#include "platform/objc/TypedSends.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ObjCRuntime;

namespace {

int EchoInt(Handle, Selector, int v) { return v; }
float EchoFloat(Handle, Selector, float v) { return v; }
Handle EchoPointer(Handle, Selector, Handle v) { return v; }
RectangleF EchoRect(Handle, Selector, RectangleF r) { return r; }
// Reverses the field order, so its result differs from EchoRect's and shows which implementation
// ran: {1.5, -2, 320, 50.25} becomes {50.25, 320, -2, 1.5}.
RectangleF SwapRect(Handle, Selector, RectangleF r) { return {r.height, r.width, r.y, r.x}; }
// Packs each argument into its own pair of digits: (1, 2, 3) gives 10203, so swapped arguments
// would show.
int Sum3(Handle, Selector, int a, int b, int c) { return a * 10000 + b * 100 + c; }
int BaseAnswer(Handle, Selector) { return 1; }
int DerivedAnswer(Handle, Selector) { return 2; }

ClassHandle ProbeClass()
{
    // Registered once on first use. The derived class overrides answer and echoRect:, and the
    // function hands back the derived class.
    static ClassHandle cls = [] {
        RegisterClasses({
            {"SendProbeBase", "NSObject", {},
             {InstanceMethod<&EchoInt>("echoInt:"),
              InstanceMethod<&EchoFloat>("echoFloat:"),
              InstanceMethod<&EchoPointer>("echoPointer:"),
              InstanceMethod<&EchoRect>("echoRect:"),
              InstanceMethod<&Sum3>("sum:and:and:"),
              InstanceMethod<&BaseAnswer>("answer"),
              ClassMethod<&EchoInt>("classEcho:")}},
            {"SendProbeDerived", "SendProbeBase", {},
             {InstanceMethod<&DerivedAnswer>("answer"),
              InstanceMethod<&SwapRect>("echoRect:")}},
        });
        return GetClass("SendProbeDerived");
    }();
    return cls;
}

// Owns one instance of the derived class, from alloc and init, and releases it when the Instance
// goes out of scope.
struct Instance {
    Handle object;
    Instance() { object = Send<Handle>(Send<Handle>(ProbeClass(), Sel("alloc")), Sel("init")); }
    ~Instance() { Send<void>(object, Sel("release")); }
};

TEST(TypedSends, NumbersAndPointersRoundTrip)
{
    Instance probe;
    // Covers zero, a negative value and both ends of int's range.
    for (int v : {0, -1, 42, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(Send<int>(probe.object, Sel("echoInt:"), v), v);
    // Includes the largest float and the smallest denormal, which must also cross unchanged.
    for (float v : {0.0f, -0.5f, 3.25f, std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min()})
        EXPECT_EQ(Send<float>(probe.object, Sel("echoFloat:"), v), v);
    int local = 0;
    // The pointer's value comes back unchanged, even though it does not point at an object.
    EXPECT_EQ(Send<Handle>(probe.object, Sel("echoPointer:"), static_cast<Handle>(&local)), &local);
    EXPECT_EQ(Send<int>(probe.object, Sel("sum:and:and:"), 1, 2, 3), 10203);
    // classEcho: is sent to the class object itself, where the ClassMethod entry was registered.
    EXPECT_EQ(Send<int>(ProbeClass(), Sel("classEcho:"), 7), 7) << "class methods live on the metaclass";
}

TEST(TypedSends, RectangleGoesByValue)
{
    Instance probe;
    RectangleF r{1.5f, -2.0f, 320.0f, 50.25f};
    SuperRecord base{probe.object, GetClass("SendProbeBase")};
    // The superclass send starting at the base class reaches EchoRect, so the rectangle comes back
    // unchanged, while the plain send reaches SwapRect.
    EXPECT_EQ(SendSuper<RectangleF>(&base, Sel("echoRect:"), r), r);
    EXPECT_EQ(Send<RectangleF>(probe.object, Sel("echoRect:"), r), (RectangleF{50.25f, 320.0f, -2.0f, 1.5f}));
}

TEST(TypedSends, SuperclassSendSkipsTheSubclassOverride)
{
    Instance probe;
    EXPECT_EQ(Send<int>(probe.object, Sel("answer")), 2);
    SuperRecord record{probe.object, GetClass("SendProbeBase")};
    // Lookup starts at SendProbeBase, so DerivedAnswer is skipped and BaseAnswer's 1 comes back.
    EXPECT_EQ(SendSuper<int>(&record, Sel("answer")), 1);
}

TEST(TypedSends, NilReceiverAnswersZero)
{
    // A nil receiver answers zero for an int and an all-zero rectangle for a structure.
    EXPECT_EQ(Send<int>(nullptr, Sel("echoInt:"), 5), 0);
    EXPECT_EQ(Send<RectangleF>(nullptr, Sel("echoRect:"), RectangleF{1, 2, 3, 4}), RectangleF{});
    EXPECT_EQ(IntPtr_objc_msgSend(nullptr, Sel("init")), nullptr);
    // A value-initialized SuperRecord has a null receiver, so the superclass send answers 0 as
    // well.
    SuperRecord empty{};
    EXPECT_EQ(int_objc_msgSendSuper(&empty, Sel("answer")), 0);
}

}  // namespace
