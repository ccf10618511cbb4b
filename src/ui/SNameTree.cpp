/*
 * Resolves named UI children step by step and keeps each result as a child node, so a repeated
 * path costs only map lookups. Setters go through CheckOwner, which turns a write to a missing
 * child into a log entry.
 */
#include "ui/SNameTree.h"

#include "engine/platform/Log.h"

void SNameTree::owner(engine::GObject* o) {
    if (o == _owner) return;
    _owner = o;
    // The cached nodes point at children of the previous owner.
    Clear();
}

SNameTree& SNameTree::operator[](const std::string& name) {
    if (_children) {
        if (auto it = _children->find(name); it != _children->end()) return *it->second;
    } else {
        _children = std::make_unique<std::map<std::string, std::unique_ptr<SNameTree>>>();
    }
    engine::GComponent* com = _owner ? _owner->asCom() : nullptr;
    if (!com) {
        spdlog::error("SNameTree: cannot look up '{}' in '{}': not a component", name,
                      _owner ? _owner->name() : std::string("(none)"));
        // Not cached: the owner may still become a component; the node stays valid for the call.
        static SNameTree s_empty;
        // Failed lookups share this one node, so it is wiped each time and a reference to it
        // should not be kept.
        s_empty = SNameTree();
        return s_empty;
    }
    // GetChild may give null, and that is cached too: a child added later under this name stays
    // unseen until Clear().
    auto node = std::make_unique<SNameTree>(com->GetChild(name));
    SNameTree& ref = *node;
    (*_children)[name] = std::move(node);
    return ref;
}

bool SNameTree::CheckOwner(const char* what) const {
    if (_owner) return true;
    spdlog::error("SNameTree: setting {} on a child that does not exist", what);
    return false;
}

void SNameTree::text(const std::string& t) {
    if (CheckOwner("text")) _owner->SetText(t);
}
void SNameTree::visible(bool v) {
    if (CheckOwner("visible")) _owner->SetVisible(v);
}
void SNameTree::touchable(bool v) {
    if (CheckOwner("touchable")) _owner->SetTouchable(v);
}
void SNameTree::grayed(bool v) {
    if (CheckOwner("grayed")) _owner->SetGrayed(v);
}
