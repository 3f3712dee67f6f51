// ---------------------------------------------------------------------------
// Velmora :: World :: per-object records (implementation)
// ---------------------------------------------------------------------------
#include "Records.h"

#include <cmath>

namespace velmora {

namespace {

// Single-precision pi / 180, as every rotation in the engine uses it.
constexpr float kDegToRad = 0.0174532924f;

} // namespace

Turn Turn::of(float degrees)
{
    const float angle = degrees * kDegToRad;
    return Turn{std::cos(angle), std::sin(angle)};
}

} // namespace velmora
