/*
 * Keeps one process-wide record of the command line, filled by setProcessCommandLine and read
 * through the three getters. Pointers and references they hand out refer to that record, so
 * another set call invalidates the texts.
 */
#include "framework/win32/command_line.h"

#include "framework/library_names.h"
#include "platform/win32/text_encoding.h"

namespace {

struct ProcessCommandLine {
    std::wstring wholeLine;
    std::string argumentText;
    std::vector<std::string> arguments;
};

ProcessCommandLine& commandLine() {
    static ProcessCommandLine instance;
    return instance;
}

std::string quotedWhenBlank(const std::string& text) {
    return text.find_first_of(" \t") == std::string::npos ? text : "\"" + text + "\"";
}

}  // namespace

void setProcessCommandLine(int argc, const char* const* argv) {
    ProcessCommandLine& line = commandLine();
    // Starting from an empty record makes a repeated call replace the arguments, and leaves
    // everything empty when argc or argv is unusable.
    line = ProcessCommandLine{};
    if (argc <= 0 || !argv) return;
    std::string whole = quotedWhenBlank(argv[0] ? argv[0] : "");
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        line.arguments.push_back(argument);
        if (i > 1) line.argumentText += ' ';
        // Joined without quotes, unlike whole: "my file" and "-x" give my file -x here.
        line.argumentText += argument;
        whole += ' ';
        whole += quotedWhenBlank(argument);
    }
    line.wholeLine = wideFromUtf8(whole);
}

const wchar_t* GetCommandLineW() { return commandLine().wholeLine.c_str(); }

const char* commandLineArgumentText() { return commandLine().argumentText.c_str(); }

const std::vector<std::string>& processArguments() { return commandLine().arguments; }
