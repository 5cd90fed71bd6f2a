// The state assignments an effect file may write, and their values: render
// states inside a pass, sampler states inside a sampler_state block.
// Names and values are matched without regard to case.
#pragma once

#include <string_view>

#include "effect_description.h"

namespace ondivex {

// Reads `name = value` of a pass. Returns false with `error` set when the name
// or the value is not known.
bool parseRenderState(std::string_view name, std::string_view value, RenderStateSetting* setting,
                      std::string* error);

// Applies `name = value` of a sampler_state block to `sampler`. Returns false
// with `error` set when the name or the value is not known.
bool applySamplerState(std::string_view name, std::string_view value, SamplerStateDecl* sampler,
                       std::string* error);

}  // namespace ondivex
