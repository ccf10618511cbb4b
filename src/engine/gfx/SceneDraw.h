#pragma once

namespace engine {

class Renderer;

// The bridge from the scene's data components to the renderer.

// Points the drawing camera and light at the scene's main Camera and Light (when there are
// any) and fits the shadow map to the part of the table the camera sees. Cheap; call it before
// casting taps and before drawing.
void SyncViewWithScene();

// Queues every live MeshRenderer of the active and the persistent scene.
void DrawScene(Renderer& renderer);

}  // namespace engine
