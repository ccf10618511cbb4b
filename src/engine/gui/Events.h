#pragma once
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

class GObject;

// What a UI event handler receives. Handlers run on the main thread, from GRoot's input handling
// (touch, click, keys), from tree changes (added/removed from the screen) or from the object's own
// state changes; a handler may change or dispose any object, the sender included.
struct EventContext {
    GObject* sender = nullptr;     // the object whose list is being called
    GObject* initiator = nullptr;  // the object the event started on (the one hit)
    glm::vec2 position{0.f};       // pointer position in root (design) coordinates
    int touchId = 0;
    std::string data;  // event-specific text (for example a changed page name)
    bool stopped = false;
    void StopPropagation() { stopped = true; }
};

// One list of handlers for one kind of event on one object. Safe against handlers that add or
// remove handlers (or dispose the sender) while the list is being called.
class EventListener {
  public:
    using Handler = std::function<void(EventContext&)>;
    using Simple = std::function<void()>;

    // Returns an id for Remove.
    int Add(Handler h);
    int Add(Simple h);
    // At most one handler per key: adding with the same key replaces nothing and adds nothing.
    void Add(const void* key, Handler h);
    bool Has(const void* key) const;
    void Remove(int id);
    void Remove(const void* key);
    void Clear();
    bool empty() const;
    size_t size() const;
    void Call(EventContext& ctx);

  private:
    struct Entry {
        int id;
        const void* key;
        Handler h;
        bool removed;
    };
    std::vector<Entry> _entries;
    int _nextId = 1;
    int _calling = 0;
    void Compact();
};

}  // namespace engine
