// A reference-counted block of bytes handed to the program, used for compiler
// messages. Text buffers end with a terminating zero that GetBufferSize counts.
#pragma once

#include <string_view>
#include <vector>

#include "platform/d3d9/d3d9types.h"

namespace ondivex {

class ID3DXBuffer {
public:
    ID3DXBuffer(const ID3DXBuffer&) = delete;
    ID3DXBuffer& operator=(const ID3DXBuffer&) = delete;

    // A buffer holding `text` and a terminating zero.
    static ID3DXBuffer* fromText(std::string_view text);

    void* GetBufferPointer() { return bytes_.data(); }
    DWORD GetBufferSize() const { return (DWORD)bytes_.size(); }
    ULONG AddRef() { return ++references_; }
    ULONG Release();

private:
    ID3DXBuffer() = default;
    ~ID3DXBuffer() = default;

    std::vector<char> bytes_;
    ULONG references_ = 1;
};

}  // namespace ondivex
