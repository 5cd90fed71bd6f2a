/*
 * Splits effect source into identifiers, numbers and single-character symbols, dropping blanks,
 * comments and directives. tokenize() looks at the next character or two to pick a case, and the
 * Scanner does all the moving, so line, column and start-of-line state stay in step with the
 * position. Tokens are views cut from the source by byte range, not copies.
 */
#include "effect_lexer.h"

#include <cctype>

namespace ondivex {

namespace {

bool identifierStart(char c) { return std::isalpha((unsigned char)c) || c == '_'; }
bool identifierPart(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// A line ends at a line feed, a carriage return, or both together.
bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

class Scanner {
public:
    explicit Scanner(std::string_view source) : source_(source) {}

    bool atEnd() const { return position_ >= source_.size(); }
    // Gives '\0' past the end, so lookahead needs no bounds check and the identifier and number
    // loops stop there by themselves.
    char peek(size_t ahead = 0) const {
        return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
    }
    // Must not be called at the end of the source. A carriage return with a line feed after it is
    // taken in one step, so the pair counts as one line and no caller sees its second half.
    void advance() {
        char c = source_[position_++];
        if (c == '\r' && peek() == '\n') ++position_;
        if (isLineBreak(c)) {
            ++line_;
            lineStart_ = position_;
            blanksOnly_ = true;
        } else if (c != ' ' && c != '\t') {
            blanksOnly_ = false;
        }
    }
    size_t position() const { return position_; }
    int line() const { return line_; }
    // Counts bytes, so a tab is one column.
    int column() const { return (int)(position_ - lineStart_) + 1; }
    // True when only blanks precede the current character on its line.
    bool atLineStart() const { return blanksOnly_; }

private:
    std::string_view source_;
    size_t position_ = 0;
    size_t lineStart_ = 0;
    int line_ = 1;
    bool blanksOnly_ = true;
};

// Skips a preprocessor line, with its backslash continuations and comments.
void skipDirective(Scanner& scanner) {
    while (!scanner.atEnd() && !isLineBreak(scanner.peek())) {
        // Steps over the backslash here so that the advance below takes the line break, and the
        // loop goes on with the continued line.
        if (scanner.peek() == '\\' && isLineBreak(scanner.peek(1))) scanner.advance();
        scanner.advance();
    }
}

}  // namespace

std::vector<Token> tokenize(std::string_view source, int* unterminatedCommentLine) {
    std::vector<Token> tokens;
    Scanner scanner(source);
    if (unterminatedCommentLine) *unterminatedCommentLine = 0;
    while (!scanner.atEnd()) {
        char c = scanner.peek();
        if (std::isspace((unsigned char)c)) {
            scanner.advance();
        } else if (c == '/' && scanner.peek(1) == '/') {
            while (!scanner.atEnd() && !isLineBreak(scanner.peek())) scanner.advance();
        } else if (c == '/' && scanner.peek(1) == '*') {
            // Kept from the opening of the comment, because the scanner's own line has moved on by
            // the time the end is reached.
            int line = scanner.line();
            scanner.advance();
            scanner.advance();
            while (!scanner.atEnd() && !(scanner.peek() == '*' && scanner.peek(1) == '/'))
                scanner.advance();
            if (scanner.atEnd()) {
                if (unterminatedCommentLine) *unterminatedCommentLine = line;
                break;
            }
            scanner.advance();
            scanner.advance();
        } else if (c == '#' && scanner.atLineStart()) {
            skipDirective(scanner);
        } else {
            Token token;
            token.begin = scanner.position();
            token.line = scanner.line();
            token.column = scanner.column();
            if (identifierStart(c)) {
                token.kind = TokenKind::Identifier;
                while (identifierPart(scanner.peek())) scanner.advance();
            } else if (std::isdigit((unsigned char)c) || (c == '.' && std::isdigit((unsigned char)scanner.peek(1)))) {
                // Looser than GLSL: "1.5f" is one token, but "1e-3" becomes "1e", "-" and "3".
                token.kind = TokenKind::Number;
                while (identifierPart(scanner.peek()) || scanner.peek() == '.') scanner.advance();
            } else {
                token.kind = TokenKind::Symbol;
                scanner.advance();
            }
            token.end = scanner.position();
            token.text = source.substr(token.begin, token.end - token.begin);
            tokens.push_back(token);
        }
    }
    // Appended after an unterminated comment too, so the list is never empty and a reader can stop
    // on it.
    Token end{TokenKind::End, std::string_view(), source.size(), source.size(), scanner.line(),
              scanner.column()};
    tokens.push_back(end);
    return tokens;
}

bool isWord(const Token& token, std::string_view word) {
    return token.kind == TokenKind::Identifier && token.text == word;
}

bool isSymbol(const Token& token, char symbol) {
    return token.kind == TokenKind::Symbol && token.text.size() == 1 && token.text[0] == symbol;
}

}  // namespace ondivex
