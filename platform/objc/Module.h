// Module identity: the loaded ELF object that holds a piece of code or data.
#pragma once

#include <string>
#include <typeinfo>

namespace ObjCRuntime {

class Module {
public:
    Module() = default;
    // The module that holds the given address (dladdr).
    static Module Containing(const void* address);
    // The module that declares a polymorphic class: where its type name is emitted. The
    // type_info object itself is no anchor: an executable that uses it gets a copy of it
    // (a copy relocation). The class must have an out-of-line virtual function (a key
    // function, such as its destructor), or every module that uses it carries a copy.
    static Module Declaring(const std::type_info& type) { return Containing(type.name()); }

    const std::string& Path() const { return path_; }
    bool IsKnown() const { return base_ != nullptr; }
    friend bool operator==(const Module& a, const Module& b) { return a.base_ == b.base_; }

private:
    const void* base_ = nullptr;
    std::string path_;
};

}  // namespace ObjCRuntime
