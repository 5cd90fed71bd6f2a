// Tokens of an effect file, for the loader's own scan of the text.
//
// Comments and preprocessor lines are skipped (the GLSL compiler sees them
// later); every token keeps its byte range and its line and column, so blocks
// can be cut out of the text and messages can point at the source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ondivex {

enum class TokenKind { Identifier, Number, Symbol, End };

struct Token {
    TokenKind kind;
    std::string_view text;  // points into the scanned source
    size_t begin, end;      // byte range in the source
    int line, column;       // 1-based
};

// All tokens of `source`, ending with one End token. `source` must outlive them.
// An unterminated block comment ends the scan; `unterminatedCommentLine`, when
// given, receives its line (0 when every comment is closed).
std::vector<Token> tokenize(std::string_view source, int* unterminatedCommentLine = nullptr);

// True for `token` being the identifier `word` (case-sensitive).
bool isWord(const Token& token, std::string_view word);
// True for `token` being the single symbol character `symbol`.
bool isSymbol(const Token& token, char symbol);

}  // namespace ondivex
