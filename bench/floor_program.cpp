// bench_floor: the floor of a launch on this platform, a program that links GNUstep Base and sends
// one message (which starts the runtime's classes and Foundation's first initialisation).
#include <objc/message.h>
#include <objc/runtime.h>

int main()
{
    id object = reinterpret_cast<id>(objc_getClass("NSObject"));
    SEL selector = sel_registerName("class");
    IMP method = objc_msg_lookup(object, selector);
    return reinterpret_cast<id (*)(id, SEL)>(method)(object, selector) ? 0 : 1;
}
