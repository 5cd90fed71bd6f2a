/*
 * Reads an effect file into an EffectDescription and leaves behind GLSL that a compiler can take.
 * Parser::run() tokenizes the text, walks the tokens once and hands each top-level technique,
 * sampler_state, uniform or function to its own method. Those methods move the shared token
 * position and fill the description; the first failure writes a message and ends the parse.
 * Effect-only blocks are overwritten with spaces in a copy of the text, which becomes the shared
 * code once the whole file has been accepted.
 */
#include "effect_parser.h"

#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "effect_lexer.h"
#include "effect_states.h"

namespace ondivex {

namespace {

struct TypeName {
    const char* name;
    ParameterType type;
};

// Matched by exact spelling. A type that is to be accepted for uniforms needs a row here, and the
// error text in parseUniform() lists the same names.
const TypeName kParameterTypes[] = {
    {"float", ParameterType::Float},         {"vec2", ParameterType::Vec2},
    {"vec3", ParameterType::Vec3},           {"vec4", ParameterType::Vec4},
    {"mat4", ParameterType::Mat4},           {"int", ParameterType::Int},
    {"sampler2D", ParameterType::Sampler2D}, {"samplerCube", ParameterType::SamplerCube},
};

bool isPrecision(const Token& token) {
    return isWord(token, "highp") || isWord(token, "mediump") || isWord(token, "lowp");
}

// These words are removed from parameter lists by parseFunction() and carried in the parameter's
// type instead.
bool isInterpolation(const Token& token) {
    return isWord(token, "noperspective") || isWord(token, "flat") || isWord(token, "smooth");
}

// Used for the two shader assignments of a pass only; block keywords such as `technique` are
// matched case-sensitively.
bool sameWordIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// The number a pass name carries in its digits ("P4" is 4); false without digits.
bool passNumber(std::string_view name, UINT* number) {
    // Only the first run of digits counts: "P12b3" is 12 and "Pass01" is 1.
    size_t first = 0;
    while (first < name.size() && !std::isdigit((unsigned char)name[first])) ++first;
    if (first == name.size()) return false;
    UINT value = 0;
    for (size_t i = first; i < name.size() && std::isdigit((unsigned char)name[i]); ++i) {
        // Checked before each multiplication, so the value stays at or below 1000009 and cannot
        // overflow. "P1000010" is refused at its last digit, when the value is 100001, and is
        // reported like a name without digits.
        if (value > 100000) return false;
        value = value * 10 + (UINT)(name[i] - '0');
    }
    *number = value;
    return true;
}

// Names come straight from the file, so they are escaped before they go into a message.
std::string quoted(std::string_view text) { return "`" + printableText(text) + "'"; }

// Recursive descent over the token list. Methods that return bool have reported an error when they
// return false, so callers just pass the result up. An instance serves for one run(), which moves
// the shared code out at the end.
class Parser {
public:
    Parser(std::string_view text, EffectMessages& messages, EffectDescription* description)
        : text_(text), messages_(messages), description_(description) {}

    bool run();

private:
    // Looking past the last token gives the End token, so lookahead of any length is valid once
    // run() has filled the list.
    const Token& peek(size_t ahead = 0) const {
        size_t i = position_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    // Never moves past End, so the position stays valid however often this is called. The returned
    // reference stays good because the token list does not change during the parse.
    const Token& next() {
        const Token& token = peek();
        if (position_ + 1 < tokens_.size()) ++position_;
        consumedEnd_ = token.end;
        return token;
    }
    // Returns false so that a caller can report and leave in one statement.
    bool fail(const Token& at, const std::string& message) {
        messages_.error(at.line, at.column, message);
        return false;
    }
    bool expectSymbol(char symbol, const std::string& where);
    bool expectIdentifier(const std::string& what, Token* token);
    // Consumes a `;` that may follow the closing brace of a block.
    void skipOptionalSemicolon() {
        if (isSymbol(peek(), ';')) next();
    }
    // Takes byte offsets of the source text. They fit shared_ as well, because blanking replaces
    // characters one for one and never changes the length.
    void blank(size_t begin, size_t end);
    void blankVersionDirectives();

    bool parseUniform();
    bool parseSamplerState();
    bool parseTechnique();
    bool parsePass(TechniqueDecl& technique);
    bool parsePassAssignment(TechniqueDecl& technique, PassDecl& pass);
    bool parseShaderAssignment(const Token& name, std::string* function, int* line);
    bool parseFunction();
    bool checkSamplerStates();

    std::string_view text_;
    EffectMessages& messages_;
    EffectDescription* description_;
    std::vector<Token> tokens_;
    size_t position_ = 0;
    size_t consumedEnd_ = 0;  // end of the last token taken
    // Copy of the source in which the parts that are not GLSL are overwritten with spaces.
    std::string shared_;
    // Lines of the names declared so far, for the checks of repeated
    // declarations in constant time.
    std::unordered_map<std::string, int> samplerStateLines_, techniqueLines_;
    std::unordered_set<UINT> passNumbers_;  // of the technique being read
};

// Consumes the token only on a match; on failure the message points at the token found instead.
bool Parser::expectSymbol(char symbol, const std::string& where) {
    if (isSymbol(peek(), symbol)) {
        next();
        return true;
    }
    const Token& at = peek();
    std::string found = at.kind == TokenKind::End ? "the end of the file" : quoted(at.text);
    return fail(at, "expected " + quoted(std::string(1, symbol)) + " " + where + ", found " + found);
}

bool Parser::expectIdentifier(const std::string& what, Token* token) {
    if (peek().kind == TokenKind::Identifier) {
        *token = next();
        return true;
    }
    const Token& at = peek();
    std::string found = at.kind == TokenKind::End ? "the end of the file" : quoted(at.text);
    return fail(at, "expected " + what + ", found " + found);
}

// Line breaks stay, so the GL compiler counts lines as the loader does.
void Parser::blank(size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
        if (shared_[i] != '\n' && shared_[i] != '\r') shared_[i] = ' ';
}

// The stage sources start with their own #version line; one in the file would
// come second, which GLSL refuses.
void Parser::blankVersionDirectives() {
    size_t lineStart = 0;
    while (lineStart < shared_.size()) {
        size_t lineEnd = shared_.find_first_of("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = shared_.size();
        // On a last line of blanks alone this is npos, and on an earlier one it lies at or after
        // lineEnd, so the test below rejects both.
        size_t first = shared_.find_first_not_of(" \t", lineStart);
        if (first < lineEnd && shared_.compare(first, 8, "#version") == 0) blank(first, lineEnd);
        lineStart = lineEnd + 1;
    }
}

bool Parser::run() {
    int openComment = 0;
    tokens_ = tokenize(text_, &openComment);
    // Checked first, because the token list stops at the open comment and any later error would be
    // misleading.
    if (openComment) {
        messages_.error(openComment, 1, "comment is not closed");
        return false;
    }
    shared_.assign(text_.begin(), text_.end());
    blankVersionDirectives();
    // Blocks and functions are recognised only at depth 0, so a `technique` or a call inside a
    // function body is passed over as plain tokens.
    int depth = 0;
    while (peek().kind != TokenKind::End) {
        const Token& token = peek();
        if (isSymbol(token, '{')) {
            ++depth;
        } else if (isSymbol(token, '}')) {
            --depth;
        } else if (depth == 0 && isWord(token, "technique")) {
            size_t begin = token.begin;
            if (!parseTechnique()) return false;
            // consumedEnd_ is the end of the last token taken, including an optional semicolon, so
            // comments that follow the block are left alone.
            blank(begin, consumedEnd_);
            continue;
        } else if (depth == 0 && isWord(token, "sampler_state")) {
            size_t begin = token.begin;
            if (!parseSamplerState()) return false;
            blank(begin, consumedEnd_);
            continue;
        } else if (depth == 0 && isWord(token, "uniform")) {
            // Not blanked, unlike the blocks above: the GLSL compiler needs the declaration as
            // well.
            if (!parseUniform()) return false;
            continue;
        } else if (depth == 0 && token.kind == TokenKind::Identifier &&
                   peek(1).kind == TokenKind::Identifier && isSymbol(peek(2), '(')) {
            // Two identifiers and a parenthesis, as in `vec4 shade(`. A precision word in front,
            // as in `highp vec4 shade(`, is stepped over first and the match comes one token
            // later.
            if (!parseFunction()) return false;
            continue;
        }
        next();
    }
    // Done after the whole scan, so a sampler_state may stand before the uniform it names.
    if (!checkSamplerStates()) return false;
    if (description_->techniques.empty()) {
        messages_.error("the effect has no technique");
        return false;
    }
    // Must come after the last blanking, since shared_ is given away here.
    description_->sharedCode = std::move(shared_);
    return true;
}

bool Parser::parseUniform() {
    const Token& keyword = next();
    // Catches both `uniform {` and `uniform Name {`, which would otherwise be reported as a bad
    // type.
    if (isSymbol(peek(), '{') || (peek().kind == TokenKind::Identifier && isSymbol(peek(1), '{')))
        return fail(keyword, "uniform blocks are not effect parameters");
    while (isPrecision(peek())) next();
    Token typeToken;
    if (!expectIdentifier("the type of a uniform", &typeToken)) return false;
    const TypeName* type = nullptr;
    for (const TypeName& entry : kParameterTypes)
        if (typeToken.text == entry.name) type = &entry;
    if (!type)
        return fail(typeToken, "uniform type " + quoted(typeToken.text) +
                                   " is not supported (float, vec2, vec3, vec4, mat4, int, "
                                   "sampler2D, samplerCube)");
    for (;;) {
        Token name;
        if (!expectIdentifier("the name of a uniform", &name)) return false;
        if (isSymbol(peek(), '['))
            return fail(peek(), "uniform arrays are not effect parameters");
        // Offers the current list size as the index, which is the place the push_back below fills.
        // For a name already known, try_emplace changes nothing and returns the earlier entry.
        auto known = description_->parameterIndex.try_emplace(std::string(name.text),
                                                              description_->parameters.size());
        if (known.second) {
            description_->parameters.push_back({std::string(name.text), type->type, name.line});
        } else {
            const ParameterDecl& parameter = description_->parameters[known.first->second];
            // Declaring a uniform again with the same type is accepted and adds no second
            // parameter.
            if (parameter.type != type->type)
                return fail(name, "uniform " + quoted(name.text) + " is declared with type " +
                                      quoted(typeToken.text) + " and, on line " +
                                      std::to_string(parameter.line) + ", with another type");
        }
        if (isSymbol(peek(), '=')) {  // an initializer: GLSL reads it, the loader skips it
            while (peek().kind != TokenKind::End && !isSymbol(peek(), ';') && !isSymbol(peek(), ','))
                next();
        }
        // A comma carries on with another name of the same type, so `uniform float a, b;` adds two
        // parameters.
        if (!isSymbol(peek(), ',')) break;
        next();
    }
    return expectSymbol(';', "after a uniform declaration");
}

// Reads `sampler_state Name { State = Value; ... }`. Whether Name is a sampler uniform is left to
// checkSamplerStates().
bool Parser::parseSamplerState() {
    const Token keyword = next();
    Token name;
    if (!expectIdentifier("the name of a sampler uniform after `sampler_state'", &name))
        return false;
    SamplerStateDecl sampler;
    sampler.sampler = std::string(name.text);
    sampler.line = keyword.line;
    if (!expectSymbol('{', "after " + quoted("sampler_state " + sampler.sampler))) return false;
    while (!isSymbol(peek(), '}')) {
        // Reported at the opening keyword, as the end of the file would not tell which block is
        // open.
        if (peek().kind == TokenKind::End)
            return fail(keyword, "sampler_state " + quoted(sampler.sampler) + " is not closed");
        Token state, value;
        if (!expectIdentifier("a sampler state name", &state)) return false;
        if (!expectSymbol('=', "after " + quoted(state.text))) return false;
        // Values must be identifiers here; a number is refused, unlike in a pass.
        if (!expectIdentifier("a value for " + quoted(state.text), &value)) return false;
        std::string error;
        // The state names and values are judged by applySamplerState(), whose error text is
        // reported at the state name.
        if (!applySamplerState(state.text, value.text, &sampler, &error)) return fail(state, error);
        if (!expectSymbol(';', "after the value of " + quoted(state.text))) return false;
    }
    next();
    skipOptionalSemicolon();
    // A sampler may have one sampler_state block; the stored line lets the message name the
    // earlier one.
    auto known = samplerStateLines_.try_emplace(sampler.sampler, sampler.line);
    if (!known.second)
        return fail(keyword, "sampler " + quoted(sampler.sampler) +
                                 " already has a sampler_state on line " +
                                 std::to_string(known.first->second));
    description_->samplerStates.push_back(sampler);
    return true;
}

// Reads a technique and its passes. It is added to the description only after its closing brace
// and with at least one pass.
bool Parser::parseTechnique() {
    const Token keyword = next();
    Token name;
    if (!expectIdentifier("the name of the technique", &name)) return false;
    TechniqueDecl technique;
    technique.name = std::string(name.text);
    technique.line = keyword.line;
    auto known = techniqueLines_.try_emplace(technique.name, technique.line);
    if (!known.second)
        return fail(name, "technique " + quoted(technique.name) + " is already defined on line " +
                              std::to_string(known.first->second));
    if (!expectSymbol('{', "after " + quoted("technique " + technique.name))) return false;
    // Pass numbers are unique within a technique only, so every technique may have its own P0.
    passNumbers_.clear();
    while (!isSymbol(peek(), '}')) {
        if (peek().kind == TokenKind::End)
            return fail(keyword, "technique " + quoted(technique.name) + " is not closed");
        if (!isWord(peek(), "pass"))
            return fail(peek(), "expected `pass' or `}' in technique " + quoted(technique.name) +
                                    ", found " + quoted(peek().text));
        if (!parsePass(technique)) return false;
    }
    next();
    skipOptionalSemicolon();
    if (technique.passes.empty())
        return fail(keyword, "technique " + quoted(technique.name) + " has no pass");
    description_->techniques.push_back(std::move(technique));
    return true;
}

// Passes are stored in file order, whatever their numbers. Each needs both a vertex and a pixel
// function.
bool Parser::parsePass(TechniqueDecl& technique) {
    const Token keyword = next();
    Token name;
    if (!expectIdentifier("the name of the pass", &name)) return false;
    PassDecl pass;
    pass.name = std::string(name.text);
    pass.line = keyword.line;
    if (!passNumber(pass.name, &pass.number))
        return fail(name, "pass name " + quoted(pass.name) +
                              " carries no pass number (name passes P0, P1, ...)");
    // The number is compared, not the name, so "P1" and "Pass01" clash in one technique.
    if (!passNumbers_.insert(pass.number).second)
        return fail(name, "technique " + quoted(technique.name) + " has two passes numbered " +
                              std::to_string(pass.number));
    if (!expectSymbol('{', "after " + quoted("pass " + pass.name))) return false;
    while (!isSymbol(peek(), '}')) {
        if (peek().kind == TokenKind::End)
            return fail(keyword, "pass " + quoted(pass.name) + " of technique " +
                                     quoted(technique.name) + " is not closed");
        if (!parsePassAssignment(technique, pass)) return false;
    }
    next();
    skipOptionalSemicolon();
    // When both are absent, only VertexShader is reported.
    const char* missing = pass.vertexFunction.empty() ? "VertexShader"
                          : pass.pixelFunction.empty() ? "PixelShader"
                                                       : nullptr;
    if (missing)
        return fail(keyword, "pass " + quoted(pass.name) + " of technique " +
                                 quoted(technique.name) + " has no " + missing);
    technique.passes.push_back(std::move(pass));
    return true;
}

bool Parser::parsePassAssignment(TechniqueDecl& technique, PassDecl& pass) {
    Token name;
    if (!expectIdentifier("a state name in pass " + quoted(pass.name), &name)) return false;
    if (!expectSymbol('=', "after " + quoted(name.text))) return false;
    // The shader assignments have their own syntax, so they are taken out before the value is read
    // as a render state.
    if (sameWordIgnoringCase(name.text, "VertexShader"))
        return parseShaderAssignment(name, &pass.vertexFunction, &pass.vertexLine);
    if (sameWordIgnoringCase(name.text, "PixelShader"))
        return parseShaderAssignment(name, &pass.pixelFunction, &pass.pixelLine);
    Token value;
    if (peek().kind != TokenKind::Identifier && peek().kind != TokenKind::Number)
        return fail(peek(), "expected a value for " + quoted(name.text));
    value = next();
    RenderStateSetting setting;
    std::string error;
    if (!parseRenderState(name.text, value.text, &setting, &error)) return fail(name, error);
    bool replaced = false;
    // The last value of a state wins but keeps the place of the first: A=1, B=2, A=3 gives A=3,
    // B=2. The list thus holds one setting per state.
    for (RenderStateSetting& existing : pass.states)
        if (existing.state == setting.state) {
            existing.value = setting.value;
            replaced = true;
        }
    if (!replaced) pass.states.push_back(setting);
    return expectSymbol(';', "after the value of " + quoted(name.text));
}

// `compile PROFILE function();` — the profile word is accepted and ignored.
bool Parser::parseShaderAssignment(const Token& name, std::string* function, int* line) {
    // `name` serves only for the message; the caller has already taken it and the `=`.
    if (!isWord(peek(), "compile"))
        return fail(peek(), "expected `compile PROFILE function()' after " + quoted(name.text));
    next();
    Token profile, entry;
    if (!expectIdentifier("a shader profile after `compile'", &profile)) return false;
    if (!expectIdentifier("a function name after the profile", &entry)) return false;
    if (!expectSymbol('(', "after the function name " + quoted(entry.text))) return false;
    if (!expectSymbol(')', "(shader functions take no arguments here)")) return false;
    *function = std::string(entry.text);
    *line = entry.line;
    return expectSymbol(';', "after " + quoted(std::string(entry.text) + "()"));
}

// Records the signature up to the closing parenthesis. The body is left to run(), which follows
// its braces. The three tokens taken first were checked by run(), so they need no test here.
bool Parser::parseFunction() {
    FunctionSignature signature;
    signature.returnType = std::string(next().text);
    const Token& name = next();
    signature.name = std::string(name.text);
    signature.line = name.line;
    next();  // (
    std::vector<Token> parameter;
    // Turns the collected tokens of one parameter into an entry. `in highp vec3 n[2]` gives the
    // name "n" and the type "vec3[2]"; `flat vec3 c` gives the type "flat vec3".
    auto finishParameter = [&]() {
        FunctionParameter result;
        if (!parameter.empty()) {
            result.line = parameter[0].line;
            result.column = parameter[0].column;
        }
        size_t i = 0;
        std::string interpolation;
        for (; i < parameter.size(); ++i) {
            const Token& word = parameter[i];
            if (isWord(word, "out")) result.direction = ParameterDirection::Out;
            else if (isWord(word, "inout")) result.direction = ParameterDirection::InOut;
            else if (isInterpolation(word)) {
                // GLSL takes it on the varying, which the stage sources
                // declare, and not on a parameter.
                interpolation = std::string(word.text) + " ";
                blank(word.begin, word.end);
            } else if (!isWord(word, "in") && !isWord(word, "const") && !isPrecision(word))
                break;
        }
        // The qualifiers end at the first word the loop does not know, which is taken as the type.
        // The name may be missing, as in a prototype.
        if (i < parameter.size()) result.type = interpolation + std::string(parameter[i++].text);
        if (i < parameter.size()) result.name = std::string(parameter[i++].text);
        for (; i < parameter.size(); ++i) result.type += parameter[i].text;  // array suffix
        // `f()` leaves an empty type and `f(void)` a lone unnamed void; neither counts as a
        // parameter.
        if (!(result.type == "void" && result.name.empty() && signature.parameters.empty()) &&
            !result.type.empty())
            signature.parameters.push_back(result);
        parameter.clear();
    };
    int depth = 0;
    for (;;) {
        const Token& token = peek();
        if (token.kind == TokenKind::End) return true;  // the GLSL compiler reports it
        next();
        if (isSymbol(token, '(')) ++depth;
        // The depth drops at each closing parenthesis, but only the one met at depth 0 ends the
        // list. A nested one is kept as part of the parameter.
        if (isSymbol(token, ')') && depth-- == 0) break;
        // A comma inside nested parentheses does not split the parameter.
        if (isSymbol(token, ',') && depth == 0) finishParameter();
        else parameter.push_back(token);
    }
    // The last parameter has no comma after it, so it is finished here.
    finishParameter();
    description_->addFunction(std::move(signature));
    return true;
}

// Stops at the first sampler_state whose name is not declared or is declared with a type that is
// not a sampler.
bool Parser::checkSamplerStates() {
    for (const SamplerStateDecl& sampler : description_->samplerStates) {
        auto found = description_->parameterIndex.find(sampler.sampler);
        if (found == description_->parameterIndex.end() ||
            !isSamplerType(description_->parameters[found->second].type)) {
            messages_.error(sampler.line, 1,
                            "sampler_state " + quoted(sampler.sampler) +
                                " names no sampler uniform of the effect");
            return false;
        }
    }
    return true;
}

}  // namespace

// Resets the description first, so nothing remains of an earlier parse. After a failure it may
// hold the declarations read so far, but its shared code has not been set.
bool parseEffect(std::string_view text, EffectMessages& messages, EffectDescription* description) {
    *description = EffectDescription();
    return Parser(text, messages, description).run();
}

}  // namespace ondivex
