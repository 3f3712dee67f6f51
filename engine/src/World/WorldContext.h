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
#include "Types/WindowSizes.h"

namespace velmora {

struct WorldContext {
    // Needs a current OpenGL context: the renderer creates its buffers.
    WorldContext() : m_Renderer(m_Meshes, m_Materials) {}

    WorldContext(const WorldContext&) = delete;
    WorldContext& operator=(const WorldContext&) = delete;

    MeshManager m_Meshes;
    MaterialManager m_Materials;
    Renderer m_Renderer;

    // Addition: the window's current sizes, kept by the Application (at
    // init, every frame and whenever GLFW reports a resize; all zero once
    // the window is gone), so that any scene, active or not, can convert
    // between window and world coordinates.
    types::WindowSizes m_WindowSizes;
};

} // namespace velmora
