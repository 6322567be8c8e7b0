// Number symbols of the device locale, from GNUstep's NSNumberFormatter.
#include "platform/locale/DeviceLocale.h"

#include "platform/foundation/AutoreleasePool.h"
#include "platform/foundation/NSString.h"
#include "platform/objc/TypedSends.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace Platform::DeviceLocale {
namespace {

using namespace ObjCRuntime;

// The chosen identifier and the symbols read for it, both under one mutex; an empty identifier is
// read from the environment on the next CurrentIdentifier, and empty symbols are read on the next
// CurrentNumberSymbols.
struct State {
    std::mutex mutex;
    std::optional<std::string> identifier;
    std::optional<NumberSymbols> symbols;
};

State& GetState()
{
    // Allocated on first call and never deleted, so calls made while statics are being destroyed
    // still find it.
    static State* state = new State;
    return *state;
}

constexpr char PosixLocale[] = "en_US_POSIX";

std::string FromEnvironment()
{
    // LC_ALL wins over LC_NUMERIC, and both win over LANG; an unset or empty variable is skipped,
    // so LC_ALL="" with LANG="de_DE.UTF-8" gives "de_DE".
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return LocaleNamed(value);
    }
    return PosixLocale;
}

std::string Symbol(Handle formatter, const char* selector, const char* fallback)
{
    Handle text = Send<Handle>(formatter, Sel(selector));
    std::string value = Foundation::NSString::TextFrom(text).value_or("");
    // A missing text and an empty one both fall back to the default symbol.
    return value.empty() ? fallback : value;
}

NumberSymbols ReadSymbols(const std::string& identifier)
{
    Foundation::AutoreleasePool pool;
    Handle localeClass = GetClass("NSLocale");
    Handle formatterClass = GetClass("NSNumberFormatter");
    auto name = Foundation::NSString::FromText(identifier);
    Handle locale = Send<Handle>(Send<Handle>(localeClass, Sel("alloc")), Sel("initWithLocaleIdentifier:"), name->GetHandle());
    Handle formatter = Send<Handle>(Send<Handle>(formatterClass, Sel("alloc")), Sel("init"));
    Send<void>(formatter, Sel("setLocale:"), locale);

    NumberSymbols s;
    s.decimalSeparator = Symbol(formatter, "decimalSeparator", ".");
    s.plusSign = Symbol(formatter, "plusSign", "+");
    s.minusSign = Symbol(formatter, "minusSign", "-");
    s.notANumber = Symbol(formatter, "notANumberSymbol", "NaN");
    s.positiveInfinity = Symbol(formatter, "positiveInfinitySymbol", "Infinity");
    s.negativeInfinity = Symbol(formatter, "negativeInfinitySymbol", "-Infinity");
    // Some locale data gives negative infinity the positive symbol; a sign keeps them apart.
    if (s.negativeInfinity == s.positiveInfinity) s.negativeInfinity = s.minusSign + s.positiveInfinity;

    // Both came from alloc/init and are owned here; the pool takes only what the sends
    // autoreleased.
    Send<void>(formatter, Sel("release"));
    Send<void>(locale, Sel("release"));
    return s;
}

}  // namespace

std::string LocaleNamed(std::string_view identifier)
{
    // Cut at the first '.' or '@': "fr_FR.UTF-8@euro" gives "fr_FR"; with neither, find_first_of
    // returns npos and the whole identifier is kept.
    std::string_view name = identifier.substr(0, identifier.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return PosixLocale;
    return std::string(name);
}

bool HasLocaleData(const std::string& identifier)
{
    if (identifier == PosixLocale) return true;
    Foundation::AutoreleasePool pool;
    Handle available = Send<Handle>(GetClass("NSLocale"), Sel("availableLocaleIdentifiers"));
    auto name = Foundation::NSString::FromText(identifier);
    return Send<unsigned char>(available, Sel("containsObject:"), name->GetHandle()) != 0;  // a BOOL
}

std::string CurrentIdentifier()
{
    State& st = GetState();
    std::lock_guard lock(st.mutex);
    if (!st.identifier) st.identifier = FromEnvironment();
    return *st.identifier;
}

void SetCurrentIdentifier(const std::string& identifier)
{
    State& st = GetState();
    std::lock_guard lock(st.mutex);
    if (identifier.empty()) st.identifier.reset();
    else st.identifier = LocaleNamed(identifier);
    // Dropped even when the identifier is unchanged, so the next CurrentNumberSymbols reads them
    // anew.
    st.symbols.reset();
}

NumberSymbols CurrentNumberSymbols()
{
    std::string identifier = CurrentIdentifier();
    State& st = GetState();
    {
        std::lock_guard lock(st.mutex);
        if (st.symbols) return *st.symbols;
    }
    // Read outside the lock, so a slow formatter blocks no other caller; two threads may both read
    // here, and the first to store wins.
    NumberSymbols symbols = ReadSymbols(identifier);
    std::lock_guard lock(st.mutex);
    // The locale may have changed while they were read: they are kept only for the current one.
    if (!st.symbols && st.identifier == identifier) st.symbols = symbols;
    return symbols;
}

}  // namespace Platform::DeviceLocale
