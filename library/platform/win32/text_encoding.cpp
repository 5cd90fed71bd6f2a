/*
 * Converts between wide strings and UTF-8, one code point at a time. Bad input does not stop a
 * conversion: appendUtf8 and decodeUtf8 put U+FFFD in its place and go on.
 */
#include "platform/win32/text_encoding.h"

#include <cstdint>

namespace ondivex {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Excludes the surrogates D800 to DFFF, which UTF-8 may not encode, and values past the last code
// point.
bool isEncodable(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

void appendUtf8(std::string& out, char32_t c) {
    if (!isEncodable(c)) c = replacementCharacter;
    if (c < 0x80) {
        out += (char)c;
    } else if (c < 0x800) {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    } else {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}

// Decodes the sequence starting at text[i], advances i past it and returns the
// code point, or U+FFFD for a malformed, overlong or truncated sequence (then
// i advances by one byte so decoding resynchronises on the next lead byte).
char32_t decodeUtf8(const std::string& text, size_t& i) {
    const auto lead = (uint8_t)text[i];
    int continuationBytes;
    char32_t c;
    // The smallest code point that needs this length; a smaller result is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    char32_t minimum;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        continuationBytes = 1, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        continuationBytes = 2, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        continuationBytes = 3, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return replacementCharacter;
    }
    // The last byte needed is at i + continuationBytes, so that index must be below the size.
    if (i + continuationBytes >= text.size()) {  // truncated at the end
        ++i;
        return replacementCharacter;
    }
    for (int k = 1; k <= continuationBytes; ++k) {
        const auto byte = (uint8_t)text[i + k];
        if ((byte & 0xC0) != 0x80) {
            ++i;
            return replacementCharacter;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    if (c < minimum || !isEncodable(c)) {
        ++i;
        return replacementCharacter;
    }
    i += continuationBytes + 1;
    return c;
}

}  // namespace

std::string utf8FromWide(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    // Each wchar_t is taken as a whole code point, so the two halves of a surrogate pair would
    // each become U+FFFD.
    for (wchar_t c : text) appendUtf8(out, (char32_t)(uint32_t)c);
    return out;
}

std::string utf8FromWide(const wchar_t* text) {
    // A null pointer gives an empty string.
    return text ? utf8FromWide(std::wstring(text)) : std::string();
}

std::wstring wideFromUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    // No increment is needed, as decodeUtf8 moves i forward by at least one byte on every path.
    for (size_t i = 0; i < text.size();) out += (wchar_t)decodeUtf8(text, i);
    return out;
}

std::wstring wideFromUtf8(const char* text) {
    return text ? wideFromUtf8(std::string(text)) : std::wstring();
}

}  // namespace ondivex
