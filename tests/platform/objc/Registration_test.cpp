// Registration from a table: taken names are skipped whole; later entries get exactly their own;
// a selector whose colons disagree with its function's arguments stops the table.
#include "platform/objc/BridgeEntries.h"

#include <gtest/gtest.h>

using namespace ObjCRuntime;

namespace {

// These bodies do nothing; only their signatures matter. They take zero, one and two arguments
// after the receiver and selector.
void Nothing(Handle, Selector) {}
void NothingWith(Handle, Selector, Handle) {}
void NothingWithTwo(Handle, Selector, Handle, NSInteger) {}

std::vector<std::string> IvarNames(ClassHandle cls)
{
    std::vector<std::string> names;
    for (const auto& i : CopyIvarList(cls)) names.push_back(i.name);
    return names;
}

// Each entry is the selector and its encoding. They are sorted, so comparisons do not depend on
// the order in which the runtime lists methods.
std::vector<std::string> MethodNames(ClassHandle cls)
{
    std::vector<std::string> names;
    for (const auto& m : CopyMethodList(cls)) names.push_back(m.selector + " " + m.encoding);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Registration, TakenNamesAreSkippedAndLaterEntriesGetTheirOwn)
{
    // A snapshot of NSError's methods, to show that the table's entry naming NSError changed
    // nothing.
    auto before = MethodNames(GetClass("NSError"));
    // The middle entry names a class that already exists, so it is skipped whole, and RegSecond
    // after it must still register and may even subclass NSError.
    RegisterClasses({
        {"RegFirst", "NSObject", {BridgeVariable(), ObjectVariable("alpha")}, {InstanceMethod<&Nothing>("one")}},
        {"NSError", "NSObject", {BridgeVariable()}, {InstanceMethod<&Nothing>("mustNotAppear")}},
        {"RegSecond", "NSError", {BridgeVariable(), ObjectVariable("beta"), ObjectVariable("gamma")},
         {InstanceMethod<&NothingWith>("two:"), ClassMethod<&Nothing>("three")}},
    });
    EXPECT_EQ(MethodNames(GetClass("NSError")), before);

    ClassHandle first = GetClass("RegFirst");
    ClassHandle second = GetClass("RegSecond");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Superclass(second), GetClass("NSError"));
    // Instance variables come back in declaration order, with the bridge variable first.
    EXPECT_EQ(IvarNames(first), (std::vector<std::string>{BridgeVariableName, "alpha"}));
    EXPECT_EQ(IvarNames(second), (std::vector<std::string>{BridgeVariableName, "beta", "gamma"}));
    EXPECT_EQ(MethodNames(first), (std::vector<std::string>{"one v@:"}));
    EXPECT_EQ(MethodNames(second), (std::vector<std::string>{"two: v@:@"}));
    // A ClassMethod lands only on the metaclass; RegSecond's instance methods list just two:.
    EXPECT_EQ(MethodNames(MetaclassOf(second)), (std::vector<std::string>{"three v@:"}));
    // Every instance variable offset must be a multiple of the pointer size.
    for (const auto& ivar : CopyIvarList(second)) EXPECT_EQ(ivar.offset % sizeof(void*), 0) << ivar.name;
}

struct MismatchCase {
    const char* name;
    MethodSpec method;
    const char* message;  // what the failure must name
};

TEST(Registration, SelectorAndFunctionThatDisagreeOnTheArgumentsStopTheTable)
{
    // In each case the selector's colon count differs from the function's number of arguments. The
    // message must name the method in the -[Class selector] form, or +[...] for a class method.
    const MismatchCase cases[] = {
        {"colon without argument", InstanceMethod<&Nothing>("take:"), "-[RegMismatch take:]"},
        {"argument without colon", InstanceMethod<&NothingWith>("done"), "-[RegMismatch done]"},
        {"one colon short", InstanceMethod<&NothingWithTwo>("pick:"), "-[RegMismatch pick:]"},
        {"class method", ClassMethod<&NothingWith>("make"), "+[RegMismatch make]"},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // RegBeforeMismatch is valid and comes before the bad entry. The whole table must
            // still be rejected, which lets every case reuse the same class names.
            RegisterClasses({
                {"RegBeforeMismatch", "NSObject", {BridgeVariable()}, {InstanceMethod<&Nothing>("fine")}},
                {"RegMismatch", "NSObject", {BridgeVariable()}, {InstanceMethod<&NothingWith>("alsoFine:"), c.method}},
            });
            ADD_FAILURE() << "registered";
        } catch (const Platform::PlatformError& e) {
            EXPECT_EQ(e.Kind(), Platform::ErrorKind::Runtime);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(GetClass("RegMismatch"), nullptr);
        EXPECT_EQ(GetClass("RegBeforeMismatch"), nullptr) << "nothing of the table is registered";
    }
}

}  // namespace
