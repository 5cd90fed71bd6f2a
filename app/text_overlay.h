// The text overlay (frame and device statistics, the grid's size, the help)
// and the control panels, drawn at the end of every rendered frame.
#pragma once

#include <string>

void renderText();
void renderPanels(float elapsedTime);

// Shows `text` (lines separated by line feeds) in the overlay area for
// `seconds`, whether or not the overlay is switched on.
void showNotice(const std::wstring& text, double seconds);
