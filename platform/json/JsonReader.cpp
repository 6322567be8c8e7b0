// The JSON reader over simdjson's DOM: parsing, object indexes and the value conversions.
#include "platform/json/JsonReader.h"

#include "platform/base/PlatformError.h"
#include "platform/base/Utf8.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <functional>
#include <iterator>
#include <mutex>
#include <type_traits>

namespace Platform::Json {

namespace dom = simdjson::dom;

static_assert(std::is_trivially_copyable_v<dom::element>, "element handles are copied as bytes");
static_assert(sizeof(dom::element) <= 16 && alignof(dom::element) <= alignof(void*),
              "Value's element storage is too small");

namespace {

// One parser is kept between documents: a fresh parser's buffers must be faulted in anew on
// every parse, which for large documents costs more than the parse itself. Only what a parse
// touched is resident (about 3.4 bytes a document byte), but that stays resident after the
// document is read, beside the pages then built and the shown ones. So a parser that took a
// document above this size is given back: kept, it would raise the application's peak.
constexpr std::size_t kRetainedCapacity = std::size_t{16} << 20;

std::mutex g_spareMutex;
std::unique_ptr<dom::parser> g_spare;

std::unique_ptr<dom::parser> TakeParser()
{
    {
        std::lock_guard lock(g_spareMutex);
        if (g_spare) return std::move(g_spare);
    }
    return std::make_unique<dom::parser>();
}

void GiveBackParser(std::unique_ptr<dom::parser> parser)
{
    if (!parser || parser->capacity() > kRetainedCapacity) return;
    std::lock_guard lock(g_spareMutex);
    if (!g_spare) g_spare = std::move(parser);
}

}  // namespace

struct Document::State {
    ~State() { GiveBackParser(std::move(parser)); }

    std::unique_ptr<dom::parser> parser = TakeParser();
    dom::element root;
};

struct Object::Index {
    std::vector<std::string_view> names;
    std::vector<dom::element> values;  // values[i] belongs to names[i]
    // Only objects above kScanLimit members get a hash index; smaller ones are scanned,
    // which is cheaper for the three-member worker objects that dominate a document.
    // Open addressing, at most half full: each slot holds a name's hash in its upper half and
    // its index + 1 in the lower half (0: empty), so most probes touch no name at all.
    std::vector<std::uint64_t> slots;
    // Where the next look-up is expected: callers mostly walk Names() in order, and a hit here
    // reads the index's arrays in order instead of at random. Only a guess, so relaxed order will do.
    mutable std::atomic<std::size_t> next{0};

    // The slot of name: either the one holding it or the empty one where it belongs.
    std::uint64_t& SlotOf(std::string_view name, std::uint64_t hash)
    {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            std::uint64_t& slot = slots[i];
            if (slot == 0) return slot;
            if ((slot >> 32) == (hash >> 32) && names[(slot & 0xffffffffu) - 1] == name) return slot;
        }
    }
    const std::uint64_t& SlotOf(std::string_view name, std::uint64_t hash) const
    {
        return const_cast<Index*>(this)->SlotOf(name, hash);
    }
    // Where the object was found, for messages.
    std::string_view ownerName;
    bool ownerIsRoot = false;
};

namespace {

constexpr std::size_t kScanLimit = 8;
constexpr std::size_t kPrefetchBatch = 16;
constexpr std::size_t kSaturatedCount = 0xFFFFFF;

// A 64-bit hash: its lower bits pick the slot, its upper half is the tag a probe compares first.
// Indexes fit the lower half: a document of at most 4 GiB has fewer than 2^32 members.
std::uint64_t HashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }
static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));

constexpr std::size_t kExcerptLimit = 48;
constexpr std::string_view kRootPlace = "the document's root";

// A short, printable rendering of document text for messages: control bytes escaped, long texts cut.
std::string Excerpt(std::string_view text)
{
    std::string out;
    std::size_t taken = 0;
    for (; taken < text.size() && out.size() < kExcerptLimit; ++taken) {
        unsigned char c = static_cast<unsigned char>(text[taken]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    // Never cut inside a UTF-8 sequence: drop the continuation bytes of a cut character.
    if (taken < text.size()) {
        while (taken > 0 && (static_cast<unsigned char>(text[taken]) & 0xc0) == 0x80) {
            --taken;
            out.pop_back();
        }
        out += "...";
    }
    return out;
}

std::string Quoted(std::string_view text) { return "\"" + Excerpt(text) + "\""; }

std::string KindOf(const dom::element& e)
{
    switch (e.type()) {
    case dom::element_type::ARRAY: return "an array";
    case dom::element_type::OBJECT: return "an object";
    case dom::element_type::INT64:
    case dom::element_type::UINT64: return "a whole number";
    case dom::element_type::DOUBLE: return "a number";
    case dom::element_type::STRING: return "a text";
    case dom::element_type::BOOL: return e.get_bool().value_unsafe() ? "true" : "false";
    case dom::element_type::NULL_VALUE: return "null";
    }
    return "a value of unknown kind";
}

std::string NumberText(double d)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
}

// What the document holds where parsing stopped, in words a user can act on.
std::string ParseFailure(simdjson::error_code code)
{
    switch (code) {
    case simdjson::EMPTY: return "the document is empty: it holds no JSON value";
    case simdjson::UTF8_ERROR: return "the document is not valid UTF-8 text";
    case simdjson::TAPE_ERROR:
        return "the document is not exactly one JSON value: a bracket, comma or colon is missing "
               "or misplaced, or characters follow the value";
    case simdjson::DEPTH_ERROR: return "the document nests objects and arrays too deeply";
    case simdjson::NUMBER_ERROR:
        return "the document holds a malformed number or one outside the range this reader takes";
    case simdjson::STRING_ERROR:
    case simdjson::UNESCAPED_CHARS:
    case simdjson::UNCLOSED_STRING:
        return "the document holds a malformed text (a bad escape, a control character or a missing quote)";
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC: return "the document is too large for this reader";
    default:
        return std::string("the document is not valid JSON: ") + simdjson::error_message(code);
    }
}

PlatformError Unreadable(const std::string& message)
{
    return PlatformError(ErrorKind::DocumentUnreadable, message);
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord)
{
    return text.size() == lowerWord.size() &&
           std::equal(text.begin(), text.end(), lowerWord.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

}  // namespace

// The one place that turns element handles into Values and back.
struct ValueAccess {
    static Value Make(dom::element e, std::string_view name, bool isRoot)
    {
        Value v;
        std::memcpy(v.element_, &e, sizeof e);
        v.name_ = name;
        v.isRoot_ = isRoot;
        return v;
    }
    static PlatformError MissingMember(std::string_view name, std::string_view ownerName, bool ownerIsRoot)
    {
        return Unreadable("member " + Quoted(name) + " is missing from " + Place(ownerName, ownerIsRoot));
    }
    static dom::element Element(const Value& v)
    {
        dom::element e;
        std::memcpy(&e, v.element_, sizeof e);
        return e;
    }
    static std::string Place(std::string_view name, bool isRoot)
    {
        return isRoot ? std::string(kRootPlace) : "member " + Quoted(name);
    }
    static std::string Place(const Value& v) { return Place(v.name_, v.isRoot_); }
    static PlatformError Failure(const Value& v, const std::string& what)
    {
        return Unreadable(Place(v) + ": " + what);
    }
    // Duplicates: the first occurrence keeps its place, the last one's value replaces its value.
    static void BuildScanned(Object::Index& index, dom::object members)
    {
        for (dom::key_value_pair member : members) {
            auto found = std::find(index.names.begin(), index.names.end(), member.key);
            if (found != index.names.end()) {
                index.values[static_cast<std::size_t>(found - index.names.begin())] = member.value;
                continue;
            }
            index.names.push_back(member.key);
            index.values.push_back(member.value);
        }
    }

    // As above, through the hash slots. Members go in batches whose slots are prefetched first,
    // so that the cache misses of a large table overlap instead of coming one after another.
    static void BuildHashed(Object::Index& index, dom::object members, std::size_t count)
    {
        index.slots.assign(std::bit_ceil(count * 2), 0);
        const std::size_t mask = index.slots.size() - 1;
        struct Pending {
            std::string_view name;
            dom::element value;
            std::uint64_t hash;
        };
        std::array<Pending, kPrefetchBatch> batch;
        std::size_t pending = 0;
        auto insertBatch = [&] {
            for (std::size_t k = 0; k < pending; ++k) {
                const Pending& p = batch[k];
                std::uint64_t& slot = index.SlotOf(p.name, p.hash);
                if (slot != 0) {
                    index.values[(slot & 0xffffffffu) - 1] = p.value;
                    continue;
                }
                slot = (p.hash & ~std::uint64_t{0xffffffffu}) | (index.names.size() + 1);
                index.names.push_back(p.name);
                index.values.push_back(p.value);
            }
            pending = 0;
        };
        for (dom::key_value_pair member : members) {
            const std::uint64_t hash = HashOf(member.key);
            __builtin_prefetch(&index.slots[hash & mask], 1);
            batch[pending++] = Pending{member.key, member.value, hash};
            if (pending == batch.size()) insertBatch();
        }
        insertBatch();
    }

    static dom::object SmallMembers(const Object& object)
    {
        dom::object members;
        std::memcpy(&members, object.members_, sizeof members);
        return members;
    }

    static std::shared_ptr<const Object::Index> NewIndex(std::string_view ownerName, bool ownerIsRoot,
                                                         dom::object members, std::size_t count)
    {
        auto index = std::make_shared<Object::Index>();
        index->ownerName = ownerName;
        index->ownerIsRoot = ownerIsRoot;
        index->names.reserve(count);
        index->values.reserve(count);
        if (count > kScanLimit) BuildHashed(*index, members, count);
        else BuildScanned(*index, members);
        return index;
    }

    // Small objects (the three-member worker objects that dominate a document) keep only the
    // parser's handle: a look-up scans their few members, so no index is built for them.
    static Object BuildObject(const Value& owner, dom::object members)
    {
        Object object;
        object.ownerName_ = owner.name_;
        object.ownerIsRoot_ = owner.isRoot_;
        // An upper bound once duplicates collapse. simdjson saturates the count it keeps, and an
        // undercounted hash table could fill up, so a saturated count is counted out.
        std::size_t count = members.size();
        if (count >= kSaturatedCount) count = static_cast<std::size_t>(std::distance(members.begin(), members.end()));
        if (count <= kScanLimit) {
            static_assert(std::is_trivially_copyable_v<dom::object> && sizeof(dom::object) <= sizeof object.members_);
            std::memcpy(object.members_, &members, sizeof members);
            object.small_ = true;
        } else {
            object.index_ = NewIndex(owner.name_, owner.isRoot_, members, count);
        }
        return object;
    }
};

// ---- Document

Document::Document(std::unique_ptr<State> state) : state_(std::move(state)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::Parse(std::string text)
{
    Document document = ParseInPlace(text);
    // Freed here rather than kept beside the parse for the document's life.
    std::string().swap(text);
    return document;
}

Document Document::ParseInPlace(std::string& text)
{
    auto state = std::make_unique<State>();
    const std::size_t length = text.size();
    // simdjson reads a little past the end; padding the text in place avoids a second copy.
    text.resize(length + simdjson::SIMDJSON_PADDING, ' ');
    auto parsed = state->parser->parse(text.data(), length, false);
    text.resize(length);
    if (parsed.error() == simdjson::UTF8_ERROR) {
        std::string message = Platform::NotUtf8Message("the document", std::string_view(text.data(), length));
        throw Unreadable(message.empty() ? ParseFailure(parsed.error()) : message);
    }
    if (parsed.error()) throw Unreadable(ParseFailure(parsed.error()));
    // The parse copied every text it holds into its own buffer: nothing points into the text.
    state->root = parsed.value_unsafe();
    return Document(std::move(state));
}

Value Document::Root() const { return ValueAccess::Make(state_->root, {}, true); }

// ---- Value

bool Value::IsObject() const { return ValueAccess::Element(*this).is_object(); }

Object Value::AsObject() const
{
    dom::element e = ValueAccess::Element(*this);
    if (!e.is_object()) throw ValueAccess::Failure(*this, "expected an object, found " + KindOf(e));
    return ValueAccess::BuildObject(*this, e.get_object().value_unsafe());
}

double Value::ToDouble() const
{
    dom::element e = ValueAccess::Element(*this);
    switch (e.type()) {
    case dom::element_type::INT64: return static_cast<double>(e.get_int64().value_unsafe());
    case dom::element_type::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return e.get_double().value_unsafe();
    case dom::element_type::BOOL: return e.get_bool().value_unsafe() ? 1.0 : 0.0;
    case dom::element_type::NULL_VALUE: return 0.0;
    case dom::element_type::STRING: {
        // Locale-free: '.' is the only decimal separator, no white space or '+' sign.
        // Infinity and not-a-number spell no number, as in JSON itself; so do texts outside the
        // double range (an underflow included), which from_chars reports as out of range.
        std::string_view text = e.get_string().value_unsafe();
        double result = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (error == std::errc::result_out_of_range)
            throw ValueAccess::Failure(*this, "the text " + Quoted(text) +
                                                  " spells a number outside the range this reader takes");
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(result))
            throw ValueAccess::Failure(*this, "the text " + Quoted(text) + " spells no number");
        return result;
    }
    case dom::element_type::ARRAY:
    case dom::element_type::OBJECT: break;
    }
    throw ValueAccess::Failure(*this, "expected a number, found " + KindOf(e));
}

bool Value::ToBoolean() const
{
    dom::element e = ValueAccess::Element(*this);
    switch (e.type()) {
    case dom::element_type::INT64: return e.get_int64().value_unsafe() != 0;
    case dom::element_type::UINT64: return e.get_uint64().value_unsafe() != 0;
    case dom::element_type::DOUBLE: return e.get_double().value_unsafe() != 0.0;  // -0.0 is 0
    case dom::element_type::BOOL: return e.get_bool().value_unsafe();
    case dom::element_type::NULL_VALUE: return false;
    case dom::element_type::STRING: {
        std::string_view text = e.get_string().value_unsafe();
        if (EqualsIgnoringAsciiCase(text, "true")) return true;
        if (EqualsIgnoringAsciiCase(text, "false")) return false;
        throw ValueAccess::Failure(*this, "the text " + Quoted(text) + " is neither true nor false");
    }
    case dom::element_type::ARRAY:
    case dom::element_type::OBJECT: break;
    }
    throw ValueAccess::Failure(*this, "expected true or false, found " + KindOf(e));
}

std::int64_t Value::ToInt64() const
{
    dom::element e = ValueAccess::Element(*this);
    switch (e.type()) {
    case dom::element_type::INT64: return e.get_int64().value_unsafe();
    case dom::element_type::UINT64:
        // The reader keeps whole numbers above the signed range as unsigned: always too large here.
        throw ValueAccess::Failure(*this, "the whole number " +
                                              std::to_string(e.get_uint64().value_unsafe()) +
                                              " lies outside the range of a 64-bit counter");
    case dom::element_type::DOUBLE: {
        // A number with a fraction or an exponent is held as its nearest double, then rounded to
        // the nearest whole number, halfway cases away from zero (2.5 gives 3, -2.5 gives -3).
        // The range check is exact: doubles from 2^63 up, and below -2^63, do not fit.
        double d = e.get_double().value_unsafe();
        double rounded = std::round(d);
        if (!(rounded >= -0x1p63 && rounded < 0x1p63))
            throw ValueAccess::Failure(*this, "the number " + NumberText(d) +
                                                  " lies outside the range of a 64-bit counter");
        return static_cast<std::int64_t>(rounded);
    }
    case dom::element_type::BOOL: return e.get_bool().value_unsafe() ? 1 : 0;
    case dom::element_type::NULL_VALUE: return 0;
    case dom::element_type::STRING: {
        // Only decimal digits with an optional leading '-': "12.0" and "1e3" spell no whole number.
        std::string_view text = e.get_string().value_unsafe();
        std::int64_t result = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (error == std::errc::result_out_of_range)
            throw ValueAccess::Failure(*this, "the text " + Quoted(text) +
                                                  " spells a whole number outside the range of a 64-bit counter");
        if (error != std::errc() || end != text.data() + text.size())
            throw ValueAccess::Failure(*this, "the text " + Quoted(text) + " spells no whole number");
        return result;
    }
    case dom::element_type::ARRAY:
    case dom::element_type::OBJECT: break;
    }
    throw ValueAccess::Failure(*this, "expected a whole number, found " + KindOf(e));
}

// ---- Object

const Object::Index& Object::Indexed() const
{
    if (!index_) {
        const dom::object members = ValueAccess::SmallMembers(*this);
        index_ = ValueAccess::NewIndex(ownerName_, ownerIsRoot_, members, members.size());
    }
    return *index_;
}

std::size_t Object::Size() const
{
    if (!small_ || index_) return Indexed().names.size();
    // Each name counted at its first occurrence.
    const dom::object members = ValueAccess::SmallMembers(*this);
    std::size_t size = 0;
    for (auto at = members.begin(); at != members.end(); ++at) {
        const std::string_view key = at.key();
        bool seen = false;
        for (auto before = members.begin(); !(before == at) && !seen; ++before) seen = before.key() == key;
        size += !seen;
    }
    return size;
}

const std::vector<std::string_view>& Object::Names() const { return Indexed().names; }

Value Object::Member(std::string_view name) const
{
    if (small_) {
        // The last occurrence's value wins, as in the index.
        bool found = false;
        std::string_view key;
        dom::element value;
        for (dom::key_value_pair member : ValueAccess::SmallMembers(*this)) {
            if (member.key != name) continue;
            found = true;
            key = member.key;
            value = member.value;
        }
        if (found) return ValueAccess::Make(value, key, false);
        throw ValueAccess::MissingMember(name, ownerName_, ownerIsRoot_);
    }
    const Index& index = *index_;
    if (!index.slots.empty()) {
        std::size_t i = index.next.load(std::memory_order_relaxed);
        // A walk over Names() hands back the very view it was given: no need to compare the text.
        const auto expected = [&] {
            const std::string_view at = index.names[i];
            return (at.data() == name.data() && at.size() == name.size()) || at == name;
        };
        if (i >= index.names.size() || !expected()) {
            const std::uint64_t slot = index.SlotOf(name, HashOf(name));
            if (slot == 0) throw ValueAccess::MissingMember(name, index.ownerName, index.ownerIsRoot);
            i = (slot & 0xffffffffu) - 1;
        }
        index.next.store(i + 1, std::memory_order_relaxed);
        return ValueAccess::Make(index.values[i], index.names[i], false);
    }
    for (std::size_t i = 0; i < index.names.size(); ++i)
        if (index.names[i] == name) return ValueAccess::Make(index.values[i], index.names[i], false);
    throw ValueAccess::MissingMember(name, index.ownerName, index.ownerIsRoot);
}

}  // namespace Platform::Json
