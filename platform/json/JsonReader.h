// The JSON reader: one parsed document, views into its values, and the conversions the application needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
// first occurrence, with the value of its last. A large object gets one index, which its copies
// share; a small one is read straight from the parse, and builds its name list only if asked
// for it. Like the rest of the application, one Object is used on one thread at a time.
class Object {
public:
    std::size_t Size() const;
    // Member names in the order of the document (duplicates collapsed as above).
    const std::vector<std::string_view>& Names() const;
    // Exact, case-sensitive lookup; fails naming the member when it is absent.
    Value Member(std::string_view name) const;

private:
    friend struct ValueAccess;
    struct Index;
    Object() = default;
    const Index& Indexed() const;

    // A small object's members, as the reader's own handle (see Value).
    alignas(void*) unsigned char members_[16] = {};
    std::string_view ownerName_;
    bool ownerIsRoot_ = false;
    bool small_ = false;
    // Always set for a large object; for a small one, made by the first Names().
    mutable std::shared_ptr<const Index> index_;
};

// Owns the text and its parse. Movable; Values and Objects taken from it stay valid across a move.
class Document {
public:
    // Exactly one JSON value with white space around it, valid UTF-8; anything else fails.
    static Document Parse(std::string text);
    // The same, leaving the text with its caller: padded behind its end for the parse and then
    // cut back to its length, its buffer kept, so that the next document can be read into it.
    // Nothing of the Document points into the text.
    static Document ParseInPlace(std::string& text);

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
