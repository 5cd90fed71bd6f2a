// The default context's effect failures and compiler messages.
//
// The library cannot work without its effects, but it neither ends the
// process nor shows anything when one is missing: the object being created
// fails (its create returns the failure and everything it had taken is
// released), and the first such failure since its context was made is kept
// with a message for the caller to show (clContext::firstError, and
// `clEffectError` for the default context). The message names the file and
// what is missing, or the folders searched, ONDIVEX_DATA_DIR among them.
// Compiler warnings on an effect that loads go to the handler set with
// `clSetCompilerMessageHandler`; without one they are dropped.
#pragma once

#include "cl_context.h"

namespace ondivex {

// The default context's first effect failure since clInitDevice or
// clClearEffectError; a cleared record while the library is down.
const clError& clEffectError();
void clClearEffectError();
// The handler of the default context, and of every default context made
// after this call.
void clSetCompilerMessageHandler(clCompilerMessageHandler handler, void* context);

}  // namespace ondivex
