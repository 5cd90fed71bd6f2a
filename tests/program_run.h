// Runs a command line through the shell, as a user types it, with its
// standard output and standard error captured in a scratch folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "scratch_folder.h"

struct ProgramRun {
    int status;  // the exit code; -1 when the program did not exit by itself
    std::string out, err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A word for the shell: the build may lie in a folder whose name has blanks.
inline std::string shellWord(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `command` is shell text: its words are quoted by the caller (shellWord).
inline ProgramRun runCommand(const ScratchFolder& folder, const std::string& command) {
    const std::string out = folder.file("stdout.txt"), err = folder.file("stderr.txt");
    const int status = std::system((command + " >" + shellWord(out) + " 2>" + shellWord(err)).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}
