// Type encodings derived from C++ types at compile time, so that the encoding a method is
// registered with is always the one of the function that serves it.
#pragma once

#include "platform/objc/Runtime.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace ObjCRuntime::Encoding {

// Joins texts known at compile time into one static, NUL-terminated text.
template <const std::string_view&... Parts>
struct Join {
    static constexpr auto storage = [] {
        std::array<char, (Parts.size() + ... + 0) + 1> text{};
        std::size_t at = 0;
        for (std::string_view part : {std::string_view{}, Parts...})
            for (char c : part) text[at++] = c;
        return text;
    }();
    static constexpr std::string_view value{storage.data(), storage.size() - 1};
};

template <class T>
inline constexpr bool Unencodable = false;

// The encoding of one type. A type without one stops the build: a method taking it cannot be
// described to the runtime.
template <class T, class = void>
struct Of {
    static_assert(Unencodable<T>, "no type encoding for this type");
};

template <std::string_view const& Text>
struct Fixed {
    static constexpr std::string_view value = Text;
};

namespace Letters {
inline constexpr std::string_view Void = "v", Object = "@", Selector = ":", CString = "*", Pointer = "^";
inline constexpr std::string_view Bool = "B", Char = "c", UChar = "C", Short = "s", UShort = "S";
inline constexpr std::string_view Int = "i", UInt = "I", Long32 = "l", ULong32 = "L", Long64 = "q", ULong64 = "Q";
inline constexpr std::string_view Float = "f", Double = "d";
inline constexpr std::string_view StructOpen = "{", StructEquals = "=", StructClose = "}";
inline constexpr std::string_view RectangleName = "RectangleF";
}  // namespace Letters

template <> struct Of<void> : Fixed<Letters::Void> {};
template <> struct Of<Handle> : Fixed<Letters::Object> {};
template <> struct Of<Selector> : Fixed<Letters::Selector> {};
template <> struct Of<char*> : Fixed<Letters::CString> {};
template <> struct Of<const char*> : Fixed<Letters::CString> {};
template <> struct Of<bool> : Fixed<Letters::Bool> {};
template <> struct Of<char> : Fixed<Letters::Char> {};
template <> struct Of<signed char> : Fixed<Letters::Char> {};
template <> struct Of<unsigned char> : Fixed<Letters::UChar> {};
template <> struct Of<short> : Fixed<Letters::Short> {};
template <> struct Of<unsigned short> : Fixed<Letters::UShort> {};
template <> struct Of<int> : Fixed<Letters::Int> {};
template <> struct Of<unsigned int> : Fixed<Letters::UInt> {};
// By width, as GNU libobjc's compilers encode them: a 64-bit long is 'q', a 32-bit one 'l'.
template <> struct Of<long> : Fixed<sizeof(long) == 8 ? Letters::Long64 : Letters::Long32> {};
template <> struct Of<unsigned long> : Fixed<sizeof(long) == 8 ? Letters::ULong64 : Letters::ULong32> {};
template <> struct Of<long long> : Fixed<Letters::Long64> {};
template <> struct Of<unsigned long long> : Fixed<Letters::ULong64> {};
template <> struct Of<float> : Fixed<Letters::Float> {};
template <> struct Of<double> : Fixed<Letters::Double> {};

// An enumeration travels as its underlying integer.
template <class T>
struct Of<T, std::enable_if_t<std::is_enum_v<T>>> : Of<std::underlying_type_t<T>> {};

// An untyped pointer, as opaque state is kept: '^v'. (A plain void* is Handle, an object.)
template <>
struct Of<const void*> {
    static constexpr std::string_view value = Join<Letters::Pointer, Letters::Void>::value;
};

// Any other pointer: '^' and what it points to (an object pointer, id*, is "^@").
template <class T>
struct Of<T*, std::enable_if_t<!std::is_void_v<T> && !std::is_same_v<std::remove_cv_t<T>, char>>> {
    static constexpr std::string_view value = Join<Letters::Pointer, Of<std::remove_cv_t<T>>::value>::value;
};

template <>
struct Of<RectangleF> {
    static_assert(sizeof(RectangleF) == 4 * sizeof(float), "RectangleF travels as four floats");
    static constexpr std::string_view value =
        Join<Letters::StructOpen, Letters::RectangleName, Letters::StructEquals, Of<float>::value, Of<float>::value,
             Of<float>::value, Of<float>::value, Letters::StructClose>::value;
};

// A method's function: the receiver and the selector first, then the message's arguments.
template <class F>
struct Signature {
    static_assert(Unencodable<F>, "a method's function takes (Handle self, Selector, arguments...)");
};

template <class R, class... A>
struct Signature<R (*)(Handle, Selector, A...)> {
    static constexpr std::size_t argumentCount = sizeof...(A);
    static constexpr std::string_view value =
        Join<Of<R>::value, Of<Handle>::value, Of<Selector>::value, Of<A>::value...>::value;
};

template <class R, class... A>
struct Signature<R (*)(Handle, Selector, A...) noexcept> : Signature<R (*)(Handle, Selector, A...)> {};

// The encoding of a method served by Function, as the runtime takes it (NUL-terminated).
template <auto Function>
inline constexpr std::string_view Method = Signature<decltype(Function)>::value;

}  // namespace ObjCRuntime::Encoding
