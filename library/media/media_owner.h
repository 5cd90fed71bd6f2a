// Whose files a media search looks for.
#pragma once

namespace ondivex {

// The programs' media (main.fx, textures), or the effects the library
// loads (media_files.h says where each is looked for).
enum class MediaOwner { program, library };

}  // namespace ondivex
