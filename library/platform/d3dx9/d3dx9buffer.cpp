/*
 * Creates text buffers on the heap with one reference, the caller's, and deletes them when the
 * last is released.
 */
#include "d3dx9buffer.h"

namespace ondivex {

ID3DXBuffer* ID3DXBuffer::fromText(std::string_view text) {
    ID3DXBuffer* buffer = new ID3DXBuffer;
    buffer->bytes_.assign(text.begin(), text.end());
    buffer->bytes_.push_back('\0');
    return buffer;
}

ULONG ID3DXBuffer::Release() {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

}  // namespace ondivex
