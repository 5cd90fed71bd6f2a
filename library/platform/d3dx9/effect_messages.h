// Compiler messages of an effect, in the effect file's own terms.
//
// Loader errors are written as "file(line,column): error: text". GL info logs
// (Mesa writes "0:LINE(COLUMN): error: text") are rewritten the same way; lines
// the loader generated instead point at the pass and name what was generated.
// A message that repeats (the shared code is compiled once per stage) is kept
// once. Bytes that are not printable are shown escaped.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace ondivex {

// Line numbers the stage sources give to code that is not the file's own: the
// generated main starts at kGeneratedLineBase + 1, the macro table at
// kMacroLineBase + 1. Effect files are far shorter than either.
constexpr int kGeneratedLineBase = 1000000;
constexpr int kMacroLineBase = 2000000;

// Text from the file or the driver as a message shows it: bytes outside
// printable ASCII become \xHH, so a message stays one readable line.
std::string printableText(std::string_view text);

// Where a GL compile or link belongs, for messages about generated code.
struct CompileContext {
    const char* what;      // "vertex main", "fragment main", "program"
    std::string function;  // the effect function the generated main calls
    std::string technique;
    std::string pass;
    int passLine = 0;
};

class EffectMessages {
public:
    explicit EffectMessages(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& fileName() const { return fileName_; }
    void error(int line, int column, const std::string& message);
    // An error that belongs to the file as a whole.
    void error(const std::string& message);
    // Adds a GL compiler or linker log, rewritten to the file's lines.
    void compilerLog(const std::string& log, const CompileContext& context);

    bool hasErrors() const { return errors_ > 0; }
    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }

private:
    void add(const std::string& line);
    std::string rewriteLogLine(const std::string& line, const CompileContext& context) const;

    std::string fileName_;
    std::string text_;
    std::set<std::string> seen_;
    int errors_ = 0;
};

}  // namespace ondivex
