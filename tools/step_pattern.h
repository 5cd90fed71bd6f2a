// File names numbered by the step: "frame-%05d.png" names the picture after
// step 120 "frame-00120.png". A pattern holds exactly one "%d", or "%0Nd"
// with a width N from 1 to 9, and "%%" for a percent sign; nothing else of
// printf's is taken, so a name can never reach a formatting routine.
#pragma once

#include <string>

// True when `name` holds a percent sign at all.
bool hasStepPattern(const std::string& name);
// On a malformed pattern returns false with the reason in *error.
bool checkStepPattern(const std::string& name, std::string* error);
// The name for `step`; a name without a pattern is returned unchanged.
// `name` must have passed checkStepPattern.
std::string nameForStep(const std::string& name, long step);
