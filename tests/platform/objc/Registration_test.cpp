// Registration from a table: taken names are skipped whole; later entries get exactly their own.
#include "platform/objc/BridgeEntries.h"

#include <gtest/gtest.h>

using namespace ObjCRuntime;

namespace {

void Nothing(Handle, Selector) {}

std::vector<std::string> IvarNames(ClassHandle cls)
{
    std::vector<std::string> names;
    for (const auto& i : CopyIvarList(cls)) names.push_back(i.name);
    return names;
}

std::vector<std::string> MethodNames(ClassHandle cls)
{
    std::vector<std::string> names;
    for (const auto& m : CopyMethodList(cls)) names.push_back(m.selector + " " + m.encoding);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Registration, TakenNamesAreSkippedAndLaterEntriesGetTheirOwn)
{
    auto before = MethodNames(GetClass("NSError"));
    Imp nothing = reinterpret_cast<Imp>(&Nothing);
    RegisterClasses({
        {"RegFirst", "NSObject", {BridgeVariable(), ObjectVariable("alpha")}, {{"one", "v@:", false, nothing}}},
        {"NSError", "NSObject", {BridgeVariable()}, {{"mustNotAppear", "v@:", false, nothing}}},
        {"RegSecond", "NSError", {BridgeVariable(), ObjectVariable("beta"), ObjectVariable("gamma")},
         {{"two:", "v@:@", false, nothing}, {"three", "v@:", true, nothing}}},
    });
    EXPECT_EQ(MethodNames(GetClass("NSError")), before);

    ClassHandle first = GetClass("RegFirst");
    ClassHandle second = GetClass("RegSecond");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Superclass(second), GetClass("NSError"));
    EXPECT_EQ(IvarNames(first), (std::vector<std::string>{BridgeVariableName, "alpha"}));
    EXPECT_EQ(IvarNames(second), (std::vector<std::string>{BridgeVariableName, "beta", "gamma"}));
    EXPECT_EQ(MethodNames(first), (std::vector<std::string>{"one v@:"}));
    EXPECT_EQ(MethodNames(second), (std::vector<std::string>{"two: v@:@"}));
    EXPECT_EQ(MethodNames(MetaclassOf(second)), (std::vector<std::string>{"three v@:"}));
    for (const auto& ivar : CopyIvarList(second)) EXPECT_EQ(ivar.offset % sizeof(void*), 0) << ivar.name;
}

}  // namespace
