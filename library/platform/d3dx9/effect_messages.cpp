/*
 * Collects the messages of one effect as text, one per line. error() formats the loader's own
 * errors, while compilerLog() splits a driver log into lines, escapes them and has
 * rewriteLogLine() choose a location from the line number. Both end in add(), which drops repeats.
 */
#include "effect_messages.h"

#include <cctype>
#include <cstdlib>

namespace ondivex {

namespace {

// Reads "S:L(C): rest" as Mesa writes it. Returns false for other lines.
bool readLocation(const std::string& line, long* lineNumber, long* column, std::string* rest) {
    const char* p = line.c_str();
    char* end;
    std::strtol(p, &end, 10);
    if (end == p || *end != ':') return false;
    p = end + 1;
    *lineNumber = std::strtol(p, &end, 10);
    if (end == p || *end != '(') return false;
    p = end + 1;
    *column = std::strtol(p, &end, 10);
    if (end == p || end[0] != ')' || end[1] != ':') return false;
    p = end + 2;
    while (*p == ' ') ++p;
    *rest = p;
    return true;
}

// Puts `context` after the severity word of "error: text" / "warning: text".
std::string withContext(const std::string& rest, const std::string& context) {
    size_t colon = rest.find(": ");
    // The limit keeps a ": " deep in the text from being taken for the end of the severity word.
    // "error: bad" splits at 5 and becomes "error: CONTEXT: bad".
    if (colon != std::string::npos && colon < 24)
        return rest.substr(0, colon) + ": " + context + ": " + rest.substr(colon + 2);
    return context + ": " + rest;
}

std::string describe(const CompileContext& context) {
    std::string text = "technique `" + context.technique + "', pass " + context.pass + ", ";
    if (context.function.empty()) return text + context.what;
    return text + "generated " + context.what + " calling `" + context.function + "'";
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char byte = (unsigned char)c;
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            const char digits[] = "0123456789abcdef";
            // Two hex digits, high half first: byte 0x1b becomes \x1b.
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

void EffectMessages::add(const std::string& line) {
    if (!seen_.insert(line).second) return;
    text_ += line;
    text_ += '\n';
}

void EffectMessages::error(int line, int column, const std::string& message) {
    // Counted before the repeat check, so hasErrors() holds even when the text is dropped.
    // Compiler logs do not change this count.
    ++errors_;
    add(fileName_ + "(" + std::to_string(line) + "," + std::to_string(column) + "): error: " + message);
}

void EffectMessages::error(const std::string& message) {
    ++errors_;
    add(fileName_ + ": error: " + message);
}

std::string EffectMessages::rewriteLogLine(const std::string& line,
                                           const CompileContext& context) const {
    std::string passLocation = fileName_ + "(" + std::to_string(context.passLine) + ",1): ";
    long lineNumber, column;
    std::string rest;
    if (!readLocation(line, &lineNumber, &column, &rest))
        return passLocation + withContext(line, describe(context));
    // The higher base is tested first, because a macro table line such as 2000001 also exceeds
    // kGeneratedLineBase.
    if (lineNumber > kMacroLineBase)
        return fileName_ + ": " + withContext(rest, "in the macro table");
    if (lineNumber > kGeneratedLineBase) return passLocation + withContext(rest, describe(context));
    return fileName_ + "(" + std::to_string(lineNumber) + "," + std::to_string(column) + "): " + rest;
}

void EffectMessages::compilerLog(const std::string& log, const CompileContext& context) {
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        while (!line.empty() && std::isspace((unsigned char)line.back())) line.pop_back();
        // Escaping comes after the trim; otherwise the carriage return of a CRLF log would show up
        // as \x0d.
        if (!line.empty()) add(rewriteLogLine(printableText(line), context));
        start = end + 1;
    }
}

}  // namespace ondivex
