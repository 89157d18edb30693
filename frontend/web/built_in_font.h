// The page's font, made at build time from the same console font and drawings as the
// window's (the browser has no console fonts to read, nor zlib to unpack them).
#pragma once

#include "frontend/window/cell_font.h"

namespace quimble {

CellFont built_in_cell_font();

}  // namespace quimble
