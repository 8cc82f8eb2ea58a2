#pragma once

// The raytracer scene of the 3-D view: the first three series columns as a tube of cylinders
// inside the unit cube, seen from the current viewing angles. Written as POV-Ray 3.7 source
// that needs no include files.

#include <span>
#include <string>

#include "kov.h"

namespace kov {

// At most this many points go into a scene; longer series keep every k-th row.
inline constexpr int kSceneMaxPoints = 65536;

// The scene text for `rows` rows of `cols` columns (cols >= 3) in `ts`, row-major.
std::string RenderCubeScene(const PLOTDATA& pd, std::span<const double> ts, int rows, int cols);

// Writes the scene of the series `ts` (shape from pd.Header) to `fileName`, replacing it only
// when the whole scene was written. Returns 0; 1 with `reason` set when it cannot be written;
// 2 when the series has fewer than three columns (nothing written).
int PlotRenderCube(const PLOTDATA& pd, const double* ts, const std::string& fileName,
                   std::string& reason);

}  // namespace kov
