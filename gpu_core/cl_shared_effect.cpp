/*
 * Counts the users of a shared effect, so that the first user loads it and looks up its names and
 * the last one releases it.
 */
#include "cl_shared_effect.h"

#include <cstdlib>

#include "cl_library.h"

int clEffectFailureStatus = -1;

void clAcquireEffect(ID3DXEffect** effect, int* users, const wchar_t* fileName,
                     std::initializer_list<EffectName> techniques,
                     std::initializer_list<EffectName> parameters) {
    if ((*users)++ > 0 && *effect) return;
    if (FAILED(loadEffectFile(fileName, effect, clDevice, L"shader/", 0, effectMacros)) ||
        FAILED(lookUpEffectNames(*effect, fileName, L"shader/", techniques, parameters)))
        std::exit(clEffectFailureStatus);
}

void clReleaseEffect(ID3DXEffect** effect, int* users) {
    // A counter already at zero is left alone, so a surplus release cannot drive it negative.
    if (*users <= 0 || --*users > 0) return;
    if (*effect) (*effect)->Release();
    *effect = nullptr;
}
