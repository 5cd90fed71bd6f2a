// The process command line.
//
// main() hands its arguments over once with setProcessCommandLine(argc, argv);
// from then on the program and the framework read them here:
//   - GetCommandLineW: the whole line as one wide text, program name first;
//     arguments that contain blanks are put in double quotes;
//   - commandLineArgumentText: the text after the program's name (the
//     arguments joined by single blanks), as an entry point taking one
//     argument text expects it;
//   - processArguments: the arguments one by one, without the program name;
//     the framework reads its switches from these.
// Before setProcessCommandLine is called the line is empty.
#pragma once

#include <string>
#include <vector>

void setProcessCommandLine(int argc, const char* const* argv);

const wchar_t* GetCommandLineW();
const char* commandLineArgumentText();
const std::vector<std::string>& processArguments();
