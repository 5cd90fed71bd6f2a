/*
 * Stores names so that one pointer type can serve as handle and as name. The constructor sizes the
 * arena, then add() copies the parameter names and after them the technique names into it,
 * recording where each one starts. handle() turns an index into a pointer through those offsets,
 * and find() goes the other way, by offset for pointers into the arena and by hash lookup for
 * others.
 */
#include "effect_handles.h"

namespace ondivex {

EffectHandles::EffectHandles(const std::vector<std::string>& parameterNames,
                             const std::vector<std::string>& techniqueNames) {
    size_t size = 0;
    for (const std::string& name : parameterNames) size += name.size() + 1;
    for (const std::string& name : techniqueNames) size += name.size() + 1;
    arena_.reserve(size);  // never reallocated: the name views below point into it
    // One slot per arena byte; -1 marks bytes where no name starts, so a pointer into the middle
    // of a name finds nothing. "ab" and "c" take 5 bytes and start at offsets 0 and 3.
    entryAtOffset_.assign(size, -1);
    add(HandleKind::Parameter, parameterNames);
    add(HandleKind::Technique, techniqueNames);
}

void EffectHandles::add(HandleKind kind, const std::vector<std::string>& names) {
    auto& offsets = kind == HandleKind::Parameter ? parameterOffsets_ : techniqueOffsets_;
    auto& byName = kind == HandleKind::Parameter ? parameterByName_ : techniqueByName_;
    for (uint32_t i = 0; i < names.size(); ++i) {
        uint32_t offset = (uint32_t)arena_.size();
        arena_.insert(arena_.end(), names[i].begin(), names[i].end());
        arena_.push_back('\0');
        entryAtOffset_[offset] = (int32_t)entries_.size();
        entries_.push_back({kind, i});
        offsets.push_back(offset);
        // emplace keeps the first entry, so a repeated name looks up its first index while each
        // copy still has its own handle.
        byName.emplace(std::string_view(arena_.data() + offset, names[i].size()), i);
    }
}

D3DXHANDLE EffectHandles::handle(HandleKind kind, uint32_t index) const {
    const auto& offsets = kind == HandleKind::Parameter ? parameterOffsets_ : techniqueOffsets_;
    return index < offsets.size() ? arena_.data() + offsets[index] : nullptr;
}

int EffectHandles::find(HandleKind kind, D3DXHANDLE handleOrName) const {
    if (!handleOrName) return -1;
    // Compared as integers, since the order of pointers into unrelated objects is unspecified.
    uintptr_t address = (uintptr_t)handleOrName;
    uintptr_t begin = (uintptr_t)arena_.data();
    if (address >= begin && address < begin + arena_.size()) {
        int32_t entry = entryAtOffset_[address - begin];
        if (entry < 0 || entries_[entry].kind != kind) return -1;
        return (int)entries_[entry].index;
    }
    const auto& byName = kind == HandleKind::Parameter ? parameterByName_ : techniqueByName_;
    auto found = byName.find(std::string_view(handleOrName));
    return found == byName.end() ? -1 : (int)found->second;
}

}  // namespace ondivex
