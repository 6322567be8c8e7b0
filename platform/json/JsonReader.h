// The JSON reader: one parsed document, views into its values, and the conversions the application needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Json {

class Document;
class Object;

// A view into a Document's value; valid while the Document lives. Failures are
// PlatformError(DocumentUnreadable) with a message that names the member involved.
class Value {
public:
    bool IsObject() const;
    // Fails for anything else, JSON null included.
    Object AsObject() const;

    // Conversions. Whole numbers, numbers with a fraction or an exponent, true/false, null
    // and texts convert; objects and arrays fail.
    double ToDouble() const;
    bool ToBoolean() const;
    std::int64_t ToInt64() const;

private:
    friend struct ValueAccess;

    // The reader's own element handle, kept as bytes so that its heavy header stays out of this one.
    alignas(void*) unsigned char element_[16] = {};
    // The member name the value was found under, for messages; empty with isRoot_ for the root.
    std::string_view name_;
    bool isRoot_ = false;
};

// An object's members. A name that occurs more than once counts once: in the place of its
// first occurrence, with the value of its last. An object is read straight from the parse and
// builds its index (names, values, a hash table above a few members) only when first asked by
// Names(), Size() or Member(); copies made after that share it. Like the rest of the
// application, one Object is used on one thread at a time.
class Object {
public:
    std::size_t Size() const;
    // The members as they stand, a repeated name counted each time: Size() or more, without an index.
    std::size_t SizeAtMost() const;
    // Member names in the order of the document (duplicates collapsed as above).
    const std::vector<std::string_view>& Names() const;
    // Exact, case-sensitive lookup; fails naming the member when it is absent.
    Value Member(std::string_view name) const;
    // Looks up to 64 names in one pass over the members: bit i of the result is set when names[i]
    // is present, and values[i] is then what Member(names[i]) returns.
    std::uint64_t FindMembers(std::span<const std::string_view> names, Value* values) const;

    // Calls visit(name, value) for every member as a walk over Names() with Member() would, in
    // that order and with the duplicate rule. It first walks the members straight, without an
    // index; should a name turn out to repeat (also after a failing visit, which a later value
    // may then overrule), it calls restart() and walks again through the index. So restart()
    // must undo what the visits built. A failure of visit leaves this call, as would the walk's.
    template <typename Visit, typename Restart>
    void ForEachMember(Visit&& visit, Restart&& restart) const
    {
        struct Calls {
            Visit& visit;
            Restart& restart;
        } calls{visit, restart};
        VisitMembers(
            &calls, [](void* c, std::string_view name, const Value& value) { static_cast<Calls*>(c)->visit(name, value); },
            [](void* c) { static_cast<Calls*>(c)->restart(); });
    }

private:
    friend struct ValueAccess;
    struct Index;
    Object() = default;
    const Index& Indexed() const;
    void VisitMembers(void* context, void (*visit)(void*, std::string_view, const Value&),
                      void (*restart)(void*)) const;

    // The object's members, as the reader's own handle (see Value).
    alignas(void*) unsigned char members_[16] = {};
    std::string_view ownerName_;
    bool ownerIsRoot_ = false;
    bool small_ = false;
    // Made by the first use that needs it.
    mutable std::shared_ptr<const Index> index_;
};

// Owns the parse (the text itself is let go once parsed: the parse holds its own copies). Movable; Values and Objects taken from it stay valid across a move.
class Document {
public:
    // Exactly one JSON value with white space around it, valid UTF-8; anything else fails.
    static Document Parse(std::string text);

    Value Root() const;

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

private:
    friend struct ValueAccess;
    struct State;
    explicit Document(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace Platform::Json
