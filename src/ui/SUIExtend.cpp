#include "ui/SUIExtend.h"

#include "engine/gui/UIPackage.h"

engine::GComponent* SUIExtend::ApplyControllerPage(engine::GComponent* target,
                                                   const std::string& controllerName,
                                                   const std::string& pageName) {
    if (!target) return target;
    if (engine::Controller* c = target->GetController(controllerName)) c->SetSelectedPage(pageName);
    return target;
}

engine::GObject* SUIExtend::AddChildWithURL(engine::GComponent* target, const std::string& url) {
    if (!target) return nullptr;
    engine::GObjectPtr obj = engine::UIPackage::CreateObjectFromURL(url);
    if (!obj) return nullptr;
    return target->AddChild(obj);
}

glm::vec2 SUIExtend::ConvertToTargetXY(const engine::GObject* self, const engine::GObject* target,
                                       float pivotX, float pivotY) {
    // Local coordinates here always start at the box's top-left corner, anchor or not, so the
    // relative point maps straight onto the box.
    glm::vec2 local = glm::vec2(pivotX, pivotY) * self->size();
    glm::vec2 global = self->LocalToGlobal(local);
    return target ? target->GlobalToLocal(global) : global;
}
