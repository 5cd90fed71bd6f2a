// Reads an effect file: the uniform declarations (the parameters), the
// sampler_state and technique blocks, and the signatures of the top-level
// functions. The blocks are cut out of the text (replaced by blanks, so line
// and column numbers stay) and what remains is the code shared by every pass.
#pragma once

#include <string_view>

#include "effect_description.h"
#include "effect_messages.h"

namespace ondivex {

// Returns false after reporting the first error to `messages`.
bool parseEffect(std::string_view text, EffectMessages& messages, EffectDescription* description);

}  // namespace ondivex
