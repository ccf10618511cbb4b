#pragma once
// Table units become world units by multiplying with the table root's z scale. The scene
// driver sets it when it starts; until then the cabinet's usual scale.
struct TableScale {
    static inline float sceneScale = 3.f;
};
