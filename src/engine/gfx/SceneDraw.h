#pragma once

namespace engine {

class Renderer;

// The bridge from the scene's data components to the renderer.

// Points the drawing camera and light at the scene's main Camera and Light (when there are
// any) and fits the shadow map to the part of the table the camera sees. Cheap: the game runs it
// at the start of every frame and after LateUpdate, so ViewCamera::Main() is current for taps
// and world-to-screen effects.
void SyncViewWithScene();

// Queues every live MeshRenderer of the active and the persistent scene.
void DrawScene(Renderer& renderer);

}  // namespace engine
