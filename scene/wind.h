// The wind over the pool: small ripples that the water's grid does not
// carry, added in the shading (main.fx), which bend the floor seen through
// them and focus the sun into a moving net of thin lines on the floor.
// Their strength scales them: 0 leaves still water exactly still.
#pragma once

// The screensaver's wind (at 1 the ripples cross into folds here and there,
// where the floor shows its lines of light) and the strongest.
constexpr float kScreensaverWind = 1.0f;
constexpr float kMaxWind = 2.0f;
