// ---------------------------------------------------------------------------
// Velmora :: World :: WorldContext
//
// What every scene and UI layer of one Application shares: meshes, materials
// and the object renderer (built in that order; the renderer reads both).
// ---------------------------------------------------------------------------
#pragma once

#include "Intermediate/MaterialManager.h"
#include "Intermediate/MeshManager.h"
#include "Intermediate/Renderer.h"

namespace velmora {

struct WorldContext {
    // Needs a current OpenGL context: the renderer creates its buffers.
    WorldContext() : m_Renderer(m_Meshes, m_Materials) {}

    WorldContext(const WorldContext&) = delete;
    WorldContext& operator=(const WorldContext&) = delete;

    MeshManager m_Meshes;
    MaterialManager m_Materials;
    Renderer m_Renderer;
};

} // namespace velmora
