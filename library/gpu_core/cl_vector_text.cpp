// Text dumps of a vector's values, for inspection. They read the vector back,
// so they wait for the device.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "cl_vector.h"

namespace ondivex {

namespace {

// Appends one formatted entry; the text grows as needed.
template <typename... Args>
void append(std::wstring& text, const wchar_t* format, Args... args) {
    wchar_t entry[512];
    int n = std::swprintf(entry, sizeof entry / sizeof entry[0], format, args...);
    if (n > 0) text.append(entry, (size_t)n);
}

// A fresh array the caller frees with delete[].
wchar_t* copyOut(const std::wstring& text) {
    wchar_t* out = new wchar_t[text.size() + 1];
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The vector's values, or none when it cannot be read back.
std::vector<float> valuesOf(clVector* vector) {
    int n = vector->getSize();
    if (n <= 0) return {};
    std::vector<float> values((size_t)n);
    if (FAILED(vector->getData(values.data()))) return {};
    return values;
}

}  // namespace

wchar_t* clVector::toString(int maxCount) {
    std::vector<float> values = valuesOf(this);
    std::wstring text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (maxCount > 0 && (int)i >= maxCount) break;
        bool rowEnd = (i + 1) % (size_t)width == 0;
        append(text, rowEnd ? L"%7.5f\n" : L"%7.5f\t ", (double)values[i]);
    }
    return copyOut(text);
}

wchar_t* clVector::toStringNonZero(int maxCount) {
    std::vector<float> values = valuesOf(this);
    std::wstring text;
    int appended = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (std::fabs(values[i]) > 1e-05f) {
            append(text, L"%i:%7.5f\t ", (int)i, (double)values[i]);
            ++appended;
        }
        if (maxCount > 0 && appended > maxCount) break;
    }
    return copyOut(text);
}

}  // namespace ondivex
