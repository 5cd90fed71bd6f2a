// Handles of an effect's parameters and techniques.
//
// Every name lives in one arena owned by the effect, and a handle points at
// its name there. A pointer inside the arena is therefore a handle and is
// resolved without comparing strings; any other pointer is taken as a name and
// looked up (the program passes names where handles are expected, too).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ondivex {

typedef const char* D3DXHANDLE;

enum class HandleKind : uint8_t { Parameter, Technique };

class EffectHandles {
public:
    EffectHandles(const std::vector<std::string>& parameterNames,
                  const std::vector<std::string>& techniqueNames);
    EffectHandles(const EffectHandles&) = delete;
    EffectHandles& operator=(const EffectHandles&) = delete;

    D3DXHANDLE handle(HandleKind kind, uint32_t index) const;
    // The index of the parameter or technique that `handleOrName` denotes, or
    // -1 when it is null, of the other kind, or names nothing.
    int find(HandleKind kind, D3DXHANDLE handleOrName) const;

private:
    struct Entry {
        HandleKind kind;
        uint32_t index;
    };

    void add(HandleKind kind, const std::vector<std::string>& names);

    std::vector<char> arena_;
    std::vector<int32_t> entryAtOffset_;  // entry starting at an arena offset, or -1
    std::vector<Entry> entries_;
    std::vector<uint32_t> parameterOffsets_, techniqueOffsets_;
    std::unordered_map<std::string_view, uint32_t> parameterByName_, techniqueByName_;
};

}  // namespace ondivex
