// Message boxes with dialogs switched off: what the observer sees, what
// reaches standard error, and the wide/UTF-8 conversions they rely on.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "framework/win32/messagebox.h"
#include "framework/library_names.h"
#include "platform/win32/text_encoding.h"

namespace {

// Raises message boxes with dialogs switched off and compares the two places they then show up: an
// observer callback and standard error. The fixture's observer appends what it is given to a
// vector, so a test captures standard error, raises a box, ends the capture and checks both
// records. The remaining tests call the wide and UTF-8 converters directly, with the expected
// bytes spelled out as hex escapes.
struct ObservedBox {
    std::wstring caption, text;
    UINT type;
};

class MessageBoxTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes before any test body, so no box waits for someone to press a button. TearDown does
        // not switch dialogs back on.
        setMessageBoxesShown(false);
        setMessageBoxObserver(
            [this](const std::wstring& caption, const std::wstring& text, UINT type) {
                boxes.push_back({caption, text, type});
            });
    }
    // The observer holds a pointer to this fixture, which gtest destroys after the test. Left
    // installed, it would make a later box write into a vector that is gone.
    void TearDown() override { setMessageBoxObserver(nullptr); }

    std::vector<ObservedBox> boxes;
};

TEST_F(MessageBoxTest, WideBoxReachesObserverAndStandardErrorAsUtf8) {
    testing::internal::CaptureStderr();
    const int result =
        MessageBoxW(nullptr, L"Gr\u00fc\u00dfe \u20ac \U0001D11E", L"Caf\u00e9", MB_ICONWARNING);
    const std::string written = testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"Caf\u00e9");
    EXPECT_EQ(boxes[0].text, L"Gr\u00fc\u00dfe \u20ac \U0001D11E");
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
    // U+20AC takes three bytes (E2 82 AC) and U+1D11E four (F0 9D 84 9E). The literal is split
    // after \x9F because a hex escape runs on through hex digits and would swallow the "e" that
    // follows.
    EXPECT_EQ(written,
              "Caf\xC3\xA9: Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC \xF0\x9D\x84\x9E\n");
}

TEST_F(MessageBoxTest, NarrowBoxIsReadAsUtf8) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "line one\nline \xC3\xA9", "About", MB_OK), IDOK);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"About");
    EXPECT_EQ(boxes[0].text, L"line one\nline \u00e9");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(written, "About: line one\nline \xC3\xA9\n");
}

TEST_F(MessageBoxTest, StandardErrorShowsTheCaptionOnce) {
    struct Case {
        const wchar_t* caption;
        const wchar_t* text;
        const char* written;
    };
    // A text that already begins with the caption and a colon is written as it stands; otherwise
    // caption, colon and space go in front. "Errors: three" has an "s" where the colon must be,
    // and a bare "Error" has no colon, so both get the prefix.
    const Case cases[] = {
        {L"Critical Error", L"Critical Error: File 'a.fx' not found.",
         "Critical Error: File 'a.fx' not found.\n"},
        {L"Error", L"Error: no cube map", "Error: no cube map\n"},
        {L"Error", L"Errors: three", "Error: Errors: three\n"},  // only caption + ':' counts
        {L"Error", L"Error", "Error: Error\n"},
        {L"Timings", L"vector size 16", "Timings: vector size 16\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        MessageBoxW(nullptr, c.text, c.caption, MB_ICONERROR);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written) << utf8FromWide(c.text);
    }
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[0].text, L"Critical Error: File 'a.fx' not found.") << "the observer sees the box unchanged";
}

TEST_F(MessageBoxTest, NullTextsAndRemovedObserver) {
    testing::internal::CaptureStderr();
    // Null caption and text count as empty strings, so standard error gets just the separator and
    // a line end.
    MessageBoxW(nullptr, nullptr, nullptr, MB_ICONERROR);
    setMessageBoxObserver(nullptr);
    // Without an observer the box still reaches standard error, but the vector stays at one entry.
    MessageBoxW(nullptr, L"unobserved", L"Note", MB_ICONINFORMATION);
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"");
    EXPECT_EQ(boxes[0].text, L"");
    EXPECT_EQ(written, ": \nNote: unobserved\n");
}

TEST(TextEncodingTest, WideToUtf8CoversEveryLengthAndReplacesBadCodePoints) {
    struct Case {
        std::wstring wide;
        std::string utf8;
        bool roundTrips;  // false where the wide text holds no valid code point
    };
    // Neighbours straddle the length steps: U+007F is the last one-byte code point and U+0080 the
    // first of two bytes (C2 80); U+07FF and U+0800 do the same for two and three. The 0x110000
    // case needs a wchar_t wider than 16 bits.
    const Case cases[] = {
        {L"", "", true},
        {L"plain", "plain", true},
        {L"\u007F\u0080", "\x7F\xC2\x80", true},
        {L"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", true},
        {L"\uFFFD\U00010000", "\xEF\xBF\xBD\xF0\x90\x80\x80", true},
        {L"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
        {std::wstring(1, (wchar_t)0xD800), "\xEF\xBF\xBD", false},    // lone surrogate
        {std::wstring(1, (wchar_t)0x110000), "\xEF\xBF\xBD", false},  // beyond Unicode
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << testing::PrintToString(c.utf8);
        if (c.roundTrips) {
            EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << testing::PrintToString(c.utf8);
        }
    }
    EXPECT_EQ(utf8FromWide((const wchar_t*)nullptr), "");
    EXPECT_EQ(wideFromUtf8((const char*)nullptr), L"");
}

TEST(TextEncodingTest, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // One U+FFFD stands for each rejected byte, not for each broken sequence: E2 82 before "x"
    // gives two, F4 90 80 80 gives four. Decoding resumes at the next byte, so the "x" survives.
    const Case cases[] = {
        {"a\x80"
         "b",
         L"a\uFFFDb"},        // stray continuation byte
        {"\xC3", L"\uFFFD"},  // truncated at the end
        {"\xE2\x82"
         "x",
         L"\uFFFD\uFFFDx"},                                 // truncated before an ASCII byte
        {"\xC0\xAF", L"\uFFFD\uFFFD"},                      // overlong encoding of '/'
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xFF"
         "ok",
         L"\uFFFDok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << testing::PrintToString(c.utf8);
}

}  // namespace
