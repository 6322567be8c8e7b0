// Exceptions the platform raises, as C++ meets them: a named PlatformError at the send, and a
// description that names them wherever they are caught.
#include "platform/base/ForeignException.h"
#include "platform/base/PlatformError.h"
#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/TextBridge.h"
#include "platform/objc/Registration.h"
#include "platform/objc/TypedSends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ObjCRuntime;
using Platform::ErrorKind;
using Platform::PlatformError;
using ::testing::HasSubstr;
using ::testing::Not;

// Each call answers a new empty NSArray from the class factory and never adds to it, so the index
// and selector cases below raise on an array with no elements.
Handle EmptyArray() { return Send<Handle>(GetClass("NSArray"), Sel("array")); }

// A new autoreleased NSException of this name and reason.
Handle NewNativeException(std::string_view name, std::string_view reason)
{
    // Both strings are sent autorelease, so the enclosing AutoreleasePool ends them rather than
    // this function; every caller opens a pool first.
    Handle n = Send<Handle>(Foundation::NewNativeString(name), Sel("autorelease"));
    Handle r = Send<Handle>(Foundation::NewNativeString(reason), Sel("autorelease"));
    // Handle{} goes in as a nil userInfo; the exception is only built here, and raising it is left
    // to the caller.
    return Send<Handle>(GetClass("NSException"), Sel("exceptionWithName:reason:userInfo:"), n, r, Handle{});
}

TEST(NativeFailure, AnExceptionRaisedInASendArrivesAsANamedPlatformError)
{
    Foundation::AutoreleasePool pool;
    struct Case {
        const char* name;
        std::function<void()> send;
        std::string description;  // the start of it
    };
    // Each case must raise. Its description is matched only as a prefix, so whatever further text
    // the runtime adds to its reason does not have to be spelled out. The "raised by name" reason
    // carries bytes beyond ASCII that must come back unchanged.
    const Case cases[] = {
        {"index out of range", [] { Send<Handle>(EmptyArray(), Sel("objectAtIndex:"), 5ul); },
         "NativeException: NSRangeException: Index 5 is out of range 0"},
        {"unknown selector", [] { Send<Handle>(EmptyArray(), Sel("noSuchMessageHere")); },
         "NativeException: NSInvalidArgumentException: "},
        {"raised by name", [] { Send<void>(NewNativeException("PoolTestFailure", "the reason \xE2\x9C\x93"), Sel("raise")); },
         "NativeException: PoolTestFailure: the reason \xE2\x9C\x93"},
        {"through a superclass send",  // NSArray's own objectAtIndex: is abstract
         [] {
             // Method lookup begins at NSArray itself, so the concrete implementation of the array
             // the factory answered is passed over.
             SuperRecord record{EmptyArray(), GetClass("NSArray")};
             SendSuper<Handle>(&record, Sel("objectAtIndex:"), 1ul);
         },
         "NativeException: NSInvalidArgumentException: "},
    };
    // Each case has its own try, so a case that fails is reported by its name and the loop goes on
    // to the next one.
    for (const Case& c : cases) {
        try {
            c.send();
            // Reached only when the send returned normally, which counts as a failure here.
            ADD_FAILURE() << c.name << ": nothing was raised";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::NativeException) << c.name;
            EXPECT_THAT(e.Description(), ::testing::StartsWith(c.description)) << c.name;
            // Given the exception in flight, DescribeFailure must produce the same text as the
            // error's own Description, so a handler that holds only a std::exception_ptr reports
            // what a typed handler would.
            EXPECT_EQ(Platform::DescribeFailure(std::current_exception()), e.Description()) << c.name;
        } catch (...) {
            // Any other type is recorded as a failure here rather than escaping the loop, and the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": arrived as something else: "
                          << Platform::DescribeFailure(std::current_exception());
        }
    }
    // After four exceptions have crossed sends, an ordinary send must still work and answer 0 for
    // the empty array.
    EXPECT_EQ(Send<unsigned long>(EmptyArray(), Sel("count")), 0ul) << "sends go on working";
}

TEST(NativeFailure, TheDescriptionNamesAForeignExceptionCaughtPastEverySend)
{
    Foundation::AutoreleasePool pool;
    // Built here but raised below, outside any typed send.
    Handle raised = NewNativeException("PoolTestFailure", "raised past the barrier");
    Selector raiseSel = Sel("raise");
    try {
        // Straight through the method, as a native frame would call it: no send's barrier.
        reinterpret_cast<void (*)(Handle, Selector)>(LookupMethod(raised, raiseSel))(raised, raiseSel);
        // raise does not return normally; reaching this line means nothing was thrown.
        FAIL() << "raise returned";
    } catch (...) {
        // catch (...) does catch the foreign exception, but std::current_exception must give null
        // for it.
        EXPECT_EQ(std::current_exception(), nullptr) << "C++ cannot hold it";
        // Even with that null pointer, DescribeFailure must find the Objective-C exception that is
        // being handled and name it.
        EXPECT_EQ(Platform::DescribeFailure(std::current_exception()),
                  "NativeException: an Objective-C exception that no send turned into a platform error");
    }
    // Outside any handler, the same null argument must still give a text that is not empty and
    // does not claim there was no failure.
    std::string none = Platform::DescribeFailure(nullptr);
    EXPECT_THAT(none, Not(HasSubstr("no failure")));
    EXPECT_FALSE(none.empty());
}

// A C++ failure of the test's own type, so that its arrival unchanged shows.
struct OwnFailure {
    // The thrower sets this to 7, and the catch site checks that value, so the object it receives
    // is the one that was thrown.
    int code;
};

// These are method bodies in the receiver-and-selector shape, and they throw C++ exceptions out
// through the runtime's dispatch.
void ThrowOwn(Handle, Selector) { throw OwnFailure{7}; }
void ThrowPlatform(Handle, Selector) { throw PlatformError(ErrorKind::SettingAbsent, "nothing is stored under probe"); }

Handle NewThrower()
{
    // The static local's initializer runs once per process, on the first call, so the class is
    // registered only once however many tests call NewThrower.
    static const bool registered = [] {
        RegisterClasses({{"NativeFailureTestThrower",
                          "NSObject",
                          {},
                          {InstanceMethod<&ThrowOwn>("throwOwn"), InstanceMethod<&ThrowPlatform>("throwPlatform")}}});
        return true;
    }();
    (void)registered;
    // new gives a reference the caller owns. Autorelease hands that reference to the caller's
    // pool, which is why both tests open a pool before calling.
    Handle object = Send<Handle>(GetClass("NativeFailureTestThrower"), Sel("new"));
    return Send<Handle>(object, Sel("autorelease"));
}

TEST(NativeFailure, ACppFailureInAMethodArrivesUnchangedAtTheSendThatStartedIt)
{
    Foundation::AutoreleasePool pool;
    Handle thrower = NewThrower();
    // Straight to the method, and through GNUstep's performSelector: standing between.
    const std::pair<const char*, std::function<void(const char*)>> paths[] = {
        {"direct", [&](const char* sel) { Send<void>(thrower, Sel(sel)); }},
        {"through a native frame", [&](const char* sel) { Send<Handle>(thrower, Sel("performSelector:"), Sel(sel)); }},
    };
    // Each path sends both throwers, one after the other.
    for (const auto& [path, send] : paths) {
        try {
            send("throwOwn");
            ADD_FAILURE() << path << ": nothing arrived";
        } catch (const OwnFailure& e) {
            EXPECT_EQ(e.code, 7) << path;
        } catch (...) {
            ADD_FAILURE() << path << ": arrived as " << Platform::DescribeFailure(std::current_exception());
        }
        // No catch (...) here. An exception of any other type leaves the test body, and gtest
        // records it as a failure.
        try {
            send("throwPlatform");
            ADD_FAILURE() << path << ": nothing arrived";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.Description(), "SettingAbsent: nothing is stored under probe") << path;
        }
    }
}

TEST(NativeFailure, NativeFramesSeeACppFailureAsAnNSExceptionNamingIt)
{
    Foundation::AutoreleasePool pool;
    Handle thrower = NewThrower();
    Selector performSel = Sel("performSelector:");
    // The performSelector: implementation is fetched and called as a plain function, so no send
    // stands between its frame and the catch below.
    auto perform = reinterpret_cast<Handle (*)(Handle, Selector, Selector)>(LookupMethod(thrower, performSel));
    try {
        // Caught right above GNUstep's frame, as a native handler there would catch it.
        perform(thrower, performSel, Sel("throwPlatform"));
        FAIL() << "nothing was raised";
    } catch (...) {
        // Names the exception currently being handled. It must be present, because the native
        // frame turned the C++ failure into an Objective-C exception.
        std::optional<Platform::ForeignException> handled = Platform::HandledForeignException();
        ASSERT_TRUE(handled);
        // The unwinder's exception class must be the Objective-C runtime's, not C++'s, so a native
        // handler at this point would treat it as its own.
        EXPECT_EQ(Platform::ExceptionClassName(handled->exceptionClass), "GNUCOBJC");
        // The payload is read as a pointer to the raised object's Handle.
        Handle raised = *static_cast<Handle*>(handled->payload);
        // The native exception is named CppFailureExceptionName, and its reason must be the
        // PlatformError's Description, so native code can tell which C++ failure it was.
        EXPECT_EQ(Foundation::NativeStringText(Send<Handle>(raised, Sel("name"))), CppFailureExceptionName);
        EXPECT_EQ(Foundation::NativeStringText(Send<Handle>(raised, Sel("reason"))),
                  "SettingAbsent: nothing is stored under probe");
    }
}

}  // namespace
