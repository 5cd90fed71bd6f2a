// The library's effects, each shared by every object of one class: the first
// object loads the file from shader/ and looks up every technique and
// parameter the class uses, the last one releases it.
//
// The library cannot work without its effects. When a file is missing, does
// not compile or lacks a name the class uses, the loader's message names the
// file (and the missing names) and the process ends with
// `clEffectFailureStatus`.
#pragma once

#include <initializer_list>

#include "media/effect_loading.h"

// -1 unless a front end that reports failures with other codes sets its own.
extern int clEffectFailureStatus;

// Adds one user of the effect in *effect, counted in *users.
void clAcquireEffect(ID3DXEffect** effect, int* users, const wchar_t* fileName,
                     std::initializer_list<EffectName> techniques,
                     std::initializer_list<EffectName> parameters);
// Removes one user; the last releases the effect.
void clReleaseEffect(ID3DXEffect** effect, int* users);
