// Root of every GPU object of the library. Owners hold GPU objects through
// pointers to their classes and delete them through this virtual destructor.
#pragma once

namespace ondivex {

class clObject {
public:
    clObject() = default;
    clObject(const clObject&) = delete;
    clObject& operator=(const clObject&) = delete;
    virtual ~clObject() = default;
};

}  // namespace ondivex

// The names the library has always had in the global namespace.
using ondivex::clObject;
