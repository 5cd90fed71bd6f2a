// Root of every GPU object of the library. Owners hold GPU objects through
// pointers to their classes and delete them through this virtual destructor.
#pragma once

class clObject {
public:
    clObject() = default;
    clObject(const clObject&) = delete;
    clObject& operator=(const clObject&) = delete;
    virtual ~clObject() = default;
};
