// Type encodings come from the function's signature: one row per kind of type, and GNUstep
// reads each derived encoding back with the function's own argument count and result size.
#include "platform/objc/Registration.h"
#include "platform/objc/TypedSends.h"

#include <gtest/gtest.h>

#include <string>

using namespace ObjCRuntime;

namespace {

// Gives the encoding of a function-pointer type at compile time, so every check below is a
// static_assert.
template <class F>
constexpr std::string_view Of = Encoding::Signature<F>::value;

enum class Wide : long { One = 1 };
enum Small : unsigned char { Low };

// Signature -> encoding.
static_assert(Of<void (*)(Handle, Selector)> == "v@:");
// The layout is the result first, then @ for the receiver and : for the selector, then one code
// per argument.
static_assert(Of<Handle (*)(Handle, Selector)> == "@@:");
static_assert(Of<void (*)(Handle, Selector, Handle)> == "v@:@");
static_assert(Of<bool (*)(Handle, Selector, Handle, Handle)> == "B@:@@");
static_assert(Of<void (*)(Handle, Selector, bool)> == "v@:B");
static_assert(Of<Bool (*)(Handle, Selector)> == "C@:", "the runtime's BOOL is an unsigned char");
// A structure is encoded with its name and one code per member, here four floats.
static_assert(Of<void (*)(Handle, Selector, RectangleF)> == "v@:{RectangleF=ffff}");
static_assert(Of<RectangleF (*)(Handle, Selector, RectangleF)> == "{RectangleF=ffff}@:{RectangleF=ffff}");
// A Selector argument encodes as :, the same code as the selector slot.
static_assert(Of<void (*)(Handle, Selector, Handle, Selector, unsigned long)> == "v@:@:Q");
static_assert(Of<void (*)(Handle, Selector, Selector, Handle, Handle)> == "v@::@@");
static_assert(Of<void (*)(Handle, Selector, int, int, int)> == "v@:iii");
static_assert(Of<void (*)(Handle, Selector, float, float, float)> == "v@:fff");
static_assert(Of<void (*)(Handle, Selector, Handle, NSInteger)> == "v@:@q", "NSInteger is pointer-sized");
static_assert(Of<unsigned (*)(Handle, Selector, short, unsigned short, char, signed char)> == "I@:sScc");
static_assert(Of<double (*)(Handle, Selector, long long, unsigned long long)> == "d@:qQ");
// const char* and char* both encode as *.
static_assert(Of<void (*)(Handle, Selector, const char*, char*)> == "v@:**");
// Other pointers encode as ^ followed by the pointee's code; Handle* gives ^@.
static_assert(Of<void (*)(Handle, Selector, Handle*, int*, const float*)> == "v@:^@^i^f");
static_assert(Of<void (*)(Handle, Selector, Wide, Small)> == "v@:qC", "an enumeration is its underlying type");
// noexcept does not change the encoding.
static_assert(Of<void (*)(Handle, Selector, Handle) noexcept> == "v@:@");

// argumentCount leaves out the receiver and the selector, and a structure counts as a single
// argument.
static_assert(Encoding::Signature<void (*)(Handle, Selector)>::argumentCount == 0);
static_assert(Encoding::Signature<void (*)(Handle, Selector, Handle, Selector, unsigned long)>::argumentCount == 3);
static_assert(Encoding::Signature<void (*)(Handle, Selector, RectangleF)>::argumentCount == 1);

// The text is NUL-terminated where it ends, so the runtime can take it as it stands.
static_assert(Of<void (*)(Handle, Selector, Handle)>.data()[4] == '\0');

// Functions of every shape above, registered and read back through GNUstep's signatures.
void Plain(Handle, Selector) {}
bool Decide(Handle, Selector, Handle, Handle) { return true; }
void Draw(Handle, Selector, RectangleF) {}
RectangleF Frame(Handle, Selector, RectangleF r) { return r; }
void Target(Handle, Selector, Handle, Selector, unsigned long) {}
void Clicked(Handle, Selector, Handle, NSInteger) {}
// Seven arguments of different kinds with a double result, checked together in a single signature.
double Mixed(Handle, Selector, char, short, int, long long, float, const char*, Handle*) { return 0; }

struct ReadBack {
    const char* selector;
    std::size_t arguments;    // after the receiver and the selector
    // The size of the returned value, which is 0 for void.
    std::size_t resultBytes;
};

TEST(TypeEncoding, GnustepReadsEachDerivedEncodingWithTheFunctionsShape)
{
    RegisterClasses({{"EncodingProbe", "NSObject", {},
                      {InstanceMethod<&Plain>("plain"), InstanceMethod<&Decide>("decide:with:"),
                       InstanceMethod<&Draw>("draw:"), InstanceMethod<&Frame>("frame:"),
                       InstanceMethod<&Target>("target:action:events:"),
                       InstanceMethod<&Clicked>("view:clicked:"),
                       InstanceMethod<&Mixed>("a:b:c:d:e:f:g:")}}});
    const ReadBack cases[] = {
        {"plain", 0, 0},
        {"decide:with:", 2, sizeof(bool)},
        {"draw:", 1, 0},
        {"frame:", 1, sizeof(RectangleF)},
        {"target:action:events:", 3, 0},
        {"view:clicked:", 2, 0},
        {"a:b:c:d:e:f:g:", 7, sizeof(double)},
    };
    // new gives an owned instance, released by the send at the end of the test.
    Handle instance = Send<Handle>(GetClass("EncodingProbe"), Sel("new"));
    for (const ReadBack& c : cases) {
        SCOPED_TRACE(c.selector);
        // GNUstep builds this signature from the registered encoding. numberOfArguments includes
        // the receiver and selector, hence 2 + arguments.
        Handle signature = Send<Handle>(instance, Sel("methodSignatureForSelector:"), Sel(c.selector));
        ASSERT_NE(signature, nullptr);
        EXPECT_EQ(Send<unsigned long>(signature, Sel("numberOfArguments")), 2 + c.arguments);
        EXPECT_EQ(Send<unsigned long>(signature, Sel("methodReturnLength")), c.resultBytes);
    }
    Send<void>(instance, Sel("release"));
}

}  // namespace
