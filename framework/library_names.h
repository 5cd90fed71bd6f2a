// The programs' view of the GPU library: its names (namespace ondivex) used
// without qualification, as the programs were written, and the Windows-style
// truth values of the platform's callers, which the library's headers do not
// define (a user's code may have its own).
#pragma once

namespace ondivex {}
using namespace ondivex;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
