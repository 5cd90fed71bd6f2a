// Conversions between the program's wide strings and UTF-8.
//
// wchar_t is 32 bits here: every element is one Unicode code point. Code
// points that cannot be encoded (surrogates, values above U+10FFFF) and
// malformed UTF-8 sequences become U+FFFD, so a conversion never fails.
// File paths given as wide strings reach the C runtime through utf8FromWide.
#pragma once

#include <string>

namespace ondivex {

std::string utf8FromWide(const std::wstring& text);
// A null pointer converts to the empty string.
std::string utf8FromWide(const wchar_t* text);

std::wstring wideFromUtf8(const std::string& text);
std::wstring wideFromUtf8(const char* text);

}  // namespace ondivex
