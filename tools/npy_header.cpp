/*
 * Parses the dictionary text of a .npy header into an NpyHeader and prepares text from a file for
 * use in messages. parseNpyHeader drives one Scanner and lends it to parseShape for the tuple, so
 * both advance the same position. The scanner's token methods skip blanks first and pass over a
 * token only when it matches, so a caller can try one alternative after another, or peek at the
 * next token after a failed take.
 */
#include "npy_header.h"

#include <cstdio>

namespace {

class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    bool atEnd() const { return at_ >= text_.size(); }
    // A '\0' at the end matches none of the characters the parser looks for. A zero byte inside
    // the text looks the same here, so the end itself is tested with atEnd.
    char peek() const { return atEnd() ? '\0' : text_[at_]; }
    bool take(char c) {
        skipBlanks();
        if (peek() != c) return false;
        ++at_;
        return true;
    }
    // A string in single or double quotes, without escapes.
    bool quoted(std::string* out) {
        skipBlanks();
        char quote = peek();
        if (quote != '\'' && quote != '"') return false;
        // The closing quote must be of the same kind as the opening one, so the other kind may
        // stand inside the string.
        size_t end = text_.find(quote, at_ + 1);
        if (end == std::string::npos) return false;
        *out = text_.substr(at_ + 1, end - at_ - 1);
        // Refused without moving the position, though *out has already been overwritten.
        if (out->find('\\') != std::string::npos) return false;
        at_ = end + 1;
        return true;
    }
    bool word(const char* w) {
        skipBlanks();
        size_t n = std::char_traits<char>::length(w);
        // Near the end compare sees a shorter remainder, which does not match. Only the beginning
        // is compared: in "Truex" the word matches, and the leftover x is refused by the caller's
        // check for ',' or '}'.
        if (text_.compare(at_, n, w) != 0) return false;
        at_ += n;
        return true;
    }
    // A whole number of at most kMaxDimension.
    bool number(uint64_t* out, bool* tooLarge) {
        skipBlanks();
        if (peek() < '0' || peek() > '9') return false;
        uint64_t value = 0;
        while (peek() >= '0' && peek() <= '9') {
            value = value * 10 + (uint64_t)(peek() - '0');
            // The value is at most 2^40 before each digit, so times ten plus nine stays far inside
            // 64 bits. *tooLarge is set but never cleared here, so the caller must start it as
            // false.
            if (value > kMaxDimension) *tooLarge = true;
            if (*tooLarge) value = kMaxDimension;  // keeps scanning without overflow
            ++at_;
        }
        *out = value;
        return true;
    }
    size_t position() const { return at_; }

private:
    const std::string& text_;
    size_t at_ = 0;
};

// Reads "(3, 4)" as 3, a comma, 4, and then the closing parenthesis. "()" gives an empty shape and
// "(3,)" a single dimension; how many dimensions are wanted is for the caller to decide.
bool parseShape(Scanner& s, std::vector<uint64_t>* shape, std::string* error) {
    if (!s.take('(')) {
        *error = "its shape is not a tuple";
        return false;
    }
    shape->clear();
    while (!s.take(')')) {
        uint64_t dimension = 0;
        bool tooLarge = false;
        if (!s.number(&dimension, &tooLarge)) {
            *error = "its shape is not a tuple of whole numbers";
            return false;
        }
        if (tooLarge) {
            *error = "its shape has a dimension too large to be real";
            return false;
        }
        // Tested before the push, so the shape never grows past kMaxDimensions however long the
        // tuple is.
        if (shape->size() == kMaxDimensions) {
            *error = "its shape has more than " + std::to_string(kMaxDimensions) + " dimensions";
            return false;
        }
        shape->push_back(dimension);
        // A failed take has already skipped the blanks, so peek sees the next token. The comma may
        // be left out only before the closing parenthesis.
        if (!s.take(',') && s.peek() != ')') {
            *error = "its shape is not a tuple of whole numbers";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string quotedForMessage(const std::string& text) {
    constexpr size_t kShown = 40;
    std::string out = "'";
    // The limit counts bytes of the input; with four characters for an escaped byte, the output
    // can reach 160 characters between the quotes.
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values and print as two hex
        // digits. A newline becomes \x0a, and a backslash is escaped too, so it cannot be mistaken
        // for the start of an escape.
        unsigned char c = (unsigned char)text[i];
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += (char)c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    if (text.size() > kShown) out += "...";
    return out + "'";
}

// Fills *header while it scans, so after a failure the header may hold some of the values and must
// not be used.
bool parseNpyHeader(const std::string& text, NpyHeader* header, std::string* error) {
    Scanner s(text);
    // Reads the scanner's position when called, so the message points at the token that did not
    // fit, counted from 1.
    auto malformed = [&] {
        *error = "its header is not a dictionary that numpy writes (at character " +
                 std::to_string(s.position() + 1) + ")";
        return false;
    };
    bool haveDescr = false, haveOrder = false, haveShape = false;
    if (!s.take('{')) return malformed();
    while (!s.take('}')) {
        std::string key;
        if (!s.quoted(&key) || !s.take(':')) return malformed();
        // One lookup both recognises the key and finds the flag that records it; a null pointer
        // means an unknown key.
        bool* seen = key == "descr"           ? &haveDescr
                     : key == "fortran_order" ? &haveOrder
                     : key == "shape"         ? &haveShape
                                              : nullptr;
        if (!seen) {
            *error = "its header has an unexpected key " + quotedForMessage(key);
            return false;
        }
        if (*seen) {
            *error = "its header names " + quotedForMessage(key) + " twice";
            return false;
        }
        *seen = true;
        if (key == "descr") {
            s.skipBlanks();
            // A list here describes a structured type, which gets its own message instead of being
            // called malformed.
            if (s.peek() == '[') {
                *error = "its elements are a structured type, not float32 or float64";
                return false;
            }
            if (!s.quoted(&header->descr)) return malformed();
        } else if (key == "fortran_order") {
            if (s.word("True")) header->fortranOrder = true;
            else if (s.word("False")) header->fortranOrder = false;
            else return malformed();
        } else if (!parseShape(s, &header->shape, error)) {
            return false;
        }
        // A comma before the closing brace is accepted, as in "(3, 4), }", and so is its absence.
        if (!s.take(',') && s.peek() != '}') return malformed();
    }
    // The blanks and newline that pad the header are passed over; anything else after the
    // dictionary is refused.
    s.skipBlanks();
    if (!s.atEnd()) return malformed();
    // An empty dictionary passes the loop above and is refused here, with 'descr' named as the
    // first missing key.
    for (auto [have, name] : {std::pair{haveDescr, "descr"}, std::pair{haveOrder, "fortran_order"},
                              std::pair{haveShape, "shape"}})
        if (!have) {
            *error = std::string("its header has no '") + name + "'";
            return false;
        }
    return true;
}
