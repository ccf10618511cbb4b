#pragma once
#include <string>

#include <glm/vec2.hpp>

#include "engine/gui/GComponent.h"

// Small helpers every screen uses.
class SUIExtend {
  public:
    // Selects a page of a named controller; a missing controller or page is ignored.
    static engine::GComponent* ApplyControllerPage(engine::GComponent* target,
                                                   const std::string& controllerName,
                                                   const std::string& pageName);
    // Creates the item at `url` and adds it as the last child; null (logged) when it does not
    // exist.
    static engine::GObject* AddChildWithURL(engine::GComponent* target, const std::string& url);
    // The point at relative position (pivotX, pivotY) of `self`'s box, in `target`'s coordinates.
    static glm::vec2 ConvertToTargetXY(const engine::GObject* self, const engine::GObject* target,
                                       float pivotX, float pivotY);
};
