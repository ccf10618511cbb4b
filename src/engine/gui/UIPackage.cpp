/*
 * Loads UI packages from JSON, keeps them in one process-wide registry, and builds trees of
 * GObjects from their item definitions. An item lookup loads its package on first use.
 * CreateObject then hands the definition to Builder, which recurses through the children and,
 * where a child has a "src", back through the lookup into other items or packages. Malformed
 * fields go to ReportUIError and are skipped, so a build gives as much of the tree as it can.
 * PackageItem pointers point into the registry, so no package may be removed or replaced while a
 * build is using it.
 */
#include "engine/gui/UIPackage.h"

#include "engine/gui/JsonField.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/gui/GRoot.h"
#include "engine/gui/Widgets.h"
#include "engine/platform/Log.h"
#include "engine/platform/Resources.h"

namespace engine {

namespace {
using json = nlohmann::json;

// State shared by the static UIPackage functions. A name in `failed` makes AddPackage return null
// at once, until RemovePackage, RemoveAllPackages or a successful AddPackageFromSources takes it
// out.
struct Registry {
    std::map<std::string, std::unique_ptr<UIPackage>> packages;
    std::set<std::string> failed;  // reported once, not reloaded on every lookup
    std::map<std::string, std::function<GComponentPtr()>> extensions;
    std::vector<std::string> errors;
};
// The registry is created on first use and never deleted, so code that runs during static
// destruction can still reach it.
Registry& Reg() {
    static auto* r = new Registry();
    return *r;
}

// Top-level items start at depth 0 and the test is `depth > kMaxDepth`, so an item that holds
// itself is built at depths 0 to 24 and refused at 25.
constexpr int kMaxDepth = 24;  // deeper nesting means an item that contains itself
// An item that includes another several times, which includes another several times, ...
// grows exponentially within the depth limit: the objects of one build are counted too.
constexpr int kMaxObjects = 20000;

// One top-level build, across the nested builds its loaders and extensions start.
struct BuildScope {
    // CreateObject calls now active on this thread. At 0 the next call is a fresh top-level build
    // and resets the whole struct.
    int nesting = 0;
    // Children attempted so far. BuildChild counts before it builds, so a child that fails still
    // uses up one of the kMaxObjects.
    int objects = 0;
    bool reported = false;
    bool reportedDepth = false;
};
// One per thread, so the counts reach nested CreateObject calls without being passed through the
// widgets that make them.
thread_local BuildScope t_build;

// Types accepted when a package is loaded. "sound" items can be looked up, but BuildItem refuses
// to make an object of them.
const std::set<std::string> kItemTypes = {"component", "image", "movieclip", "sound"};

// Keys handled by the builder itself, not passed on as properties.
const std::set<std::string> kStructuralKeys = {
    "type",        "src",       "name",  "children", "controllers", "relations", "gears",
    "transitions", "extension", "pages", "override", "mask",        "button",    "label",
    "progress",    "slider",    "size",  "frames",   "interval",    "group",     "overflow"};

struct Builder {
    std::string address;  // for error messages

    void Error(const std::string& where, const std::string& what) const {
        ReportUIError(address + (where.empty() ? "" : " " + where), what);
    }

    // Picks the class of a component. A factory registered for the item's address comes first; if
    // there is none, or it returns null, the "extension" word decides, and an unknown word gives a
    // plain GComponent. Inline components pass an empty url.
    static GComponentPtr NewComponent(const std::string& url, const std::string& ext) {
        auto& exts = Reg().extensions;
        if (auto it = exts.find(url); it != exts.end())
            if (auto c = it->second()) return c;
        if (ext == "button") return std::make_shared<GButton>();
        if (ext == "label") return std::make_shared<GLabel>();
        if (ext == "progress") return std::make_shared<GProgressBar>();
        if (ext == "slider") return std::make_shared<GSlider>();
        return std::make_shared<GComponent>();
    }

    // Offers every key that is not structural to the object and reports those it refuses. A key
    // newly handled by the builder must join kStructuralKeys, or it will be offered here as well.
    // The same filter holds for overrides: a "size" inside one is skipped without a report.
    void ApplyProps(GObject& obj, const json& def, const std::string& where) const {
        for (auto it = def.begin(); it != def.end(); ++it) {
            if (kStructuralKeys.count(it.key())) continue;
            if (!obj.ApplyProperty(it.key(), it.value()))
                Error(where, "unknown or malformed property '" + it.key() + "'");
        }
    }

    // Turns a package item into an object, or null when it is too deep or of a type that cannot be
    // shown. The caller applies what belongs to the single use, such as name, size and properties,
    // after this returns.
    GObjectPtr BuildItem(const PackageItem& item, int depth) const {
        if (depth > kMaxDepth) {
            if (!t_build.reportedDepth) {  // once per build, not once per leaf
                t_build.reportedDepth = true;
                ReportUIError(item.url(), "nested too deeply (does it contain itself?)");
            }
            return nullptr;
        }
        // From here on errors name the item itself, not the one that refers to it, and relative
        // "src" values resolve in this item's package.
        Builder b{item.url()};
        const json& d = item.def;
        if (item.type == "image") {
            auto img = std::make_shared<GImage>();
            img->SetVisual(Visual::FromJson(d));
            img->SetSize(img->visual().size.x, img->visual().size.y);
            img->SetResourceURL(item.url());
            return img;
        }
        if (item.type == "movieclip") {
            auto mc = std::make_shared<GMovieClip>();
            std::vector<Visual> frames;
            if (d.contains("frames") && d["frames"].is_array())
                for (const auto& f : d["frames"])
                    frames.push_back(Visual::FromJson(f));
            else
                b.Error("", "a movie clip needs a \"frames\" array");
            // Runs with an empty list too: a clip without a "frames" array is reported but still
            // returned, so the parent keeps its child.
            mc->SetFrames(std::move(frames), FieldOr(d, "interval", 0.1f, item.url()));
            mc->SetResourceURL(item.url());
            return mc;
        }
        if (item.type != "component") {
            ReportUIError(item.url(), "a " + item.type + " item cannot be shown");
            return nullptr;
        }
        // The extension word is also the key of its settings block: with "extension": "button" the
        // settings are read from "button": {...}.
        std::string ext = FieldOr(d, "extension", std::string(), item.url());
        GComponentPtr com = NewComponent(item.url(), ext);
        com->SetResourceURL(item.url());
        b.BuildComponent(*com, d, depth);
        // The extension is set up only after BuildComponent, when the children, controllers and
        // links of the definition are in place. A missing or non-object block gives it an empty
        // object. OnConstruct comes last and so sees the finished component; inline components in
        // BuildChild do not get that call.
        json extDef = json::object();
        if (!ext.empty() && d.contains(ext) && d[ext].is_object()) extDef = d[ext];
        com->ConstructExtension(extDef);
        com->OnConstruct();
        return com;
    }

    // Fills an existing component from its definition. The order matters: controllers come before
    // children because Link looks them up for gears, the mask needs its child by name, and the
    // starting pages are chosen last, when children, gears and transitions exist.
    void BuildComponent(GComponent& com, const json& d, int depth) const {
        if (d.contains("size")) {
            const json& s = d["size"];
            if (IsSize(s))
                com.SetSize(s[0].get<float>(), s[1].get<float>());
            else
                Error("", "\"size\" must be [width, height]");
        }
        if (d.contains("controllers")) {
            const json& cs = d["controllers"];
            if (!cs.is_array()) {
                Error("", "\"controllers\" must be an array");
            } else {
                for (size_t i = 0; i < cs.size(); ++i) {
                    const json& c = cs[i];
                    // This test lets the reads below use get<std::string>() without a type error
                    // being thrown. A bad entry is reported once here; the second pass over the
                    // controllers at the end skips it in silence.
                    if (!c.is_object() || !c.contains("name") || !c["name"].is_string() ||
                        !c.contains("pages") || !c["pages"].is_array()) {
                        Error("controllers[" + std::to_string(i) + "]",
                              "needs a name and a pages array");
                        continue;
                    }
                    // Entries that are not strings are dropped and the rest close up: ["a", 3,
                    // "b"] is passed on as a, b, which puts "b" at index 1 and not 2.
                    std::vector<std::string> pages;
                    for (const auto& p : c["pages"])
                        if (p.is_string()) pages.push_back(p.get<std::string>());
                    com.AddController(c["name"].get<std::string>(), std::move(pages));
                }
            }
        }
        // Each object is paired with its own definition because failed children are left out, so
        // positions in the component need not match positions in "children".
        std::vector<std::pair<GObject*, const json*>> built;
        if (d.contains("children")) {
            const json& ch = d["children"];
            if (!ch.is_array()) {
                Error("", "\"children\" must be an array");
            } else {
                for (size_t i = 0; i < ch.size(); ++i) {
                    std::string where = "children[" + std::to_string(i) + "]";
                    if (ch[i].is_object() && ch[i].contains("name") && ch[i]["name"].is_string())
                        where += " '" + ch[i]["name"].get<std::string>() + "'";
                    // A null child has already been reported, or fell to a limit that is reported
                    // once per build; its siblings are still built.
                    GObjectPtr c = BuildChild(ch[i], where, depth);
                    if (!c) continue;
                    com.AddChild(c);
                    built.emplace_back(c.get(), &ch[i]);
                }
            }
        }
        // Links between siblings come after every child exists.
        for (auto& [obj, def] : built)
            Link(com, *obj, *def);
        if (d.contains("mask") && d["mask"].is_string()) {
            if (GObject* m = com.GetChild(d["mask"].get<std::string>()))
                com.SetMask(m);
            else
                Error("", "mask child '" + d["mask"].get<std::string>() + "' does not exist");
        }
        if (d.contains("overflow") && d["overflow"].is_string()) {
            std::string o = d["overflow"];
            // Words other than "scroll" and "hidden" count as visible and are not reported.
            com.SetOverflow(o == "scroll"   ? Overflow::Scroll
                            : o == "hidden" ? Overflow::Hidden
                                            : Overflow::Visible);
        }
        if (d.contains("opaque") && d["opaque"].is_boolean())
            com.SetOpaque(d["opaque"].get<bool>());
        if (d.contains("transitions") && d["transitions"].is_array()) {
            for (const auto& t : d["transitions"])
                BuildTransition(com, t);
        }
        // Second pass over the controllers, now that the gears are attached. ApplyController is
        // called for index 0 as well, where SetSelectedIndex is skipped, so the first page is
        // applied like any other.
        if (d.contains("controllers") && d["controllers"].is_array()) {
            for (const auto& c : d["controllers"]) {
                if (!c.is_object() || !c.contains("name") || !c["name"].is_string()) continue;
                Controller* ctrl = com.GetController(c["name"].get<std::string>());
                if (!ctrl) continue;
                int sel = FieldOr(c, "selected", 0, address);
                if (sel != 0) ctrl->SetSelectedIndex(sel);
                com.ApplyController(*ctrl);
            }
        }
    }

    // Reads one named transition. Without a name or an items array nothing is added; inside the
    // array, entries that are not objects are skipped, and an unknown ease is reported while its
    // item is kept.
    void BuildTransition(GComponent& com, const json& t) const {
        if (!t.is_object() || !t.contains("name") || !t["name"].is_string() ||
            !t.contains("items") || !t["items"].is_array()) {
            Error("transitions", "each transition needs a name and an items array");
            return;
        }
        std::vector<Transition::Item> items;
        for (const auto& it : t["items"]) {
            if (!it.is_object()) continue;
            Transition::Item item;
            item.target = FieldOr(it, "target", std::string(), address);
            item.prop = FieldOr(it, "prop", std::string(), address);
            item.time = FieldOr(it, "time", 0.f, address);
            item.duration = FieldOr(it, "duration", 0.f, address);
            if (it.contains("ease") && it["ease"].is_string() &&
                !ParseEase(it["ease"].get<std::string>(), &item.ease))
                Error("transition '" + t["name"].get<std::string>() + "'",
                      "unknown ease " + it["ease"].dump());
            // `from` is set only when the key is present, so an absent start value stays distinct
            // from a given one. A missing "to" becomes a JSON null.
            if (it.contains("from")) item.from = it["from"];
            item.to = it.value("to", json());
            items.push_back(std::move(item));
        }
        com.AddTransition(t["name"].get<std::string>(), std::move(items));
    }

    // Builds one entry of "children", either from another item through "src" or from an inline
    // "type", then applies the settings of this use in a fixed order: name, size, frames or
    // visual, properties, pages, overrides. Returns null after a failure, and the caller leaves
    // the child out.
    GObjectPtr BuildChild(const json& def, const std::string& where, int depth) const {
        if (!def.is_object()) {
            Error(where, "must be an object");
            return nullptr;
        }
        // The count is raised before the test, so exactly 20000 children pass and the 20001st is
        // refused. The flag keeps the many refusals that may follow down to one report.
        if (++t_build.objects > kMaxObjects) {
            if (!t_build.reported) {
                t_build.reported = true;
                Error(where, "builds more than " + std::to_string(kMaxObjects) +
                                 " objects (does an item include itself again and again?)");
            }
            return nullptr;
        }
        GObjectPtr obj;
        if (def.contains("src")) {
            if (!def["src"].is_string()) {
                Error(where, "\"src\" must be a string");
                return nullptr;
            }
            std::string src = def["src"];
            std::string url = src;
            if (src.rfind("ui://", 0) != 0) {
                std::string pkg, item;
                UIPackage::ParseURL(address, &pkg, &item);
                url = UIPackage::URL(pkg, src);
            }
            // The lookup may load the other package. It reports a missing item by itself, but
            // stays silent for a package that has failed before; the error below then is the only
            // trace, and it also says which child holds the reference.
            const PackageItem* it = UIPackage::GetItemByURL(url);
            if (!it) {
                Error(where, "refers to " + url + ", which does not exist");
                return nullptr;
            }
            obj = BuildItem(*it, depth + 1);
            if (!obj) return nullptr;
        } else {
            std::string type = FieldOr(def, "type", std::string(), address + " " + where);
            if (type == "graph")
                obj = std::make_shared<GGraph>();
            else if (type == "image")
                obj = std::make_shared<GImage>();
            else if (type == "text")
                obj = std::make_shared<GTextField>();
            else if (type == "richtext")
                obj = std::make_shared<GRichTextField>();
            else if (type == "input")
                obj = std::make_shared<GTextInput>();
            else if (type == "loader")
                obj = std::make_shared<GLoader>();
            else if (type == "movieclip")
                obj = std::make_shared<GMovieClip>();
            else if (type == "list")
                obj = std::make_shared<GList>();
            else if (type == "group")
                obj = std::make_shared<GGroup>();
            else if (type == "component") {
                // An inline component takes its content from the child definition itself. It adds
                // a level to the depth passed down, but the limit is tested in BuildItem, since
                // inline nesting ends with the JSON text while "src" can loop.
                std::string ext = FieldOr(def, "extension", std::string(), address + " " + where);
                GComponentPtr com = NewComponent("", ext);
                BuildComponent(*com, def, depth + 1);
                json extDef = json::object();
                if (!ext.empty() && def.contains(ext) && def[ext].is_object()) extDef = def[ext];
                com->ConstructExtension(extDef);
                obj = com;
            } else {
                Error(where, type.empty() ? "needs a \"type\" or a \"src\""
                                          : "unknown type '" + type + "'");
                return nullptr;
            }
        }
        if (def.contains("name") && def["name"].is_string())
            obj->SetName(def["name"].get<std::string>());
        // BuildComponent has already applied, or reported, the "size" of an inline component
        // before building its children; a second pass here would report a bad size twice.
        bool inlineComponent =
            !def.contains("src") && def.contains("type") && def["type"] == "component";
        // For a "src" child this replaces the size that came from the item, after the item's own
        // children and relations have been set up.
        if (def.contains("size") && !inlineComponent) {
            const json& s = def["size"];
            if (IsSize(s))
                obj->SetSize(s[0].get<float>(), s[1].get<float>());
            else
                Error(where, "\"size\" must be [width, height]");
        }
        // Frames given on the child replace those of its item. The interval is then read from the
        // child too and falls back to 0.1, not to the item's value; without "frames" an "interval"
        // here has no effect.
        if (auto* mc = obj->asMovieClip();
            mc && def.contains("frames") && def["frames"].is_array()) {
            std::vector<Visual> frames;
            for (const auto& f : def["frames"])
                frames.push_back(Visual::FromJson(f));
            mc->SetFrames(std::move(frames), FieldOr(def, "interval", 0.1f, address + " " + where));
        }
        // Only for inline images, as one from "src" already has its visual. The visual takes the
        // object's size, so this must follow the size step above.
        if (auto* img = obj->asImage(); img && !def.contains("src")) {
            Visual v = Visual::FromJson(def);
            v.size = obj->size();
            img->SetVisual(v);
        }
        // Fill mode and the like before the address so that autoSize sees them.
        ApplyProps(*obj, def, where);
        // Selects pages on the child's own controllers by name, as {"state": "down"} does for its
        // controller "state". It runs after the item's "selected" indices were applied, so the
        // choice made for this use wins.
        if (def.contains("pages") && def["pages"].is_object() && obj->asCom()) {
            for (auto it = def["pages"].begin(); it != def["pages"].end(); ++it) {
                Controller* c = obj->asCom()->GetController(it.key());
                if (!c || !it.value().is_string() ||
                    !c->SetSelectedPage(it.value().get<std::string>()))
                    Error(where, "cannot select page " + it.value().dump() + " of controller '" +
                                     it.key() + "'");
            }
        }
        // Sets properties on objects deeper inside the child, found by path. This is the last
        // step, so these values replace what the inner definitions set while being built.
        if (def.contains("override") && def["override"].is_object() && obj->asCom()) {
            for (auto it = def["override"].begin(); it != def["override"].end(); ++it) {
                GObject* inner = obj->asCom()->GetChildByPath(it.key());
                if (!inner || !it.value().is_object()) {
                    Error(where, "override of missing child '" + it.key() + "'");
                    continue;
                }
                ApplyProps(*inner, it.value(), where + " override '" + it.key() + "'");
            }
        }
        return obj;
    }

    // Connects a child to its parent, siblings and controllers by name. It runs once all siblings
    // are added, so the first child may refer to the last.
    void Link(GComponent& com, GObject& obj, const json& def) const {
        std::string where = "child '" + obj.name() + "'";
        if (def.contains("relations")) {
            const json& rs = def["relations"];
            if (!rs.is_array()) {
                Error(where, "\"relations\" must be an array");
            } else {
                for (const auto& r : rs) {
                    std::string target = FieldOr(r, "target", std::string(), address + " " + where);
                    std::string type = FieldOr(r, "type", std::string(), address + " " + where);
                    RelationType rt;
                    if (!ParseRelationType(type, &rt)) {
                        Error(where, "unknown relation '" + type + "'");
                        continue;
                    }
                    // An empty or absent target means the parent component.
                    GObject* t =
                        target.empty() ? static_cast<GObject*>(&com) : com.GetChild(target);
                    if (!t) {
                        Error(where, "relation target '" + target + "' does not exist");
                        continue;
                    }
                    obj.AddRelation(t, rt);
                }
            }
        }
        if (def.contains("group") && def["group"].is_string()) {
            GObject* g = com.GetChild(def["group"].get<std::string>());
            if (g && g->asGroup())
                obj.SetGroup(g->asGroup());
            else
                Error(where, "group '" + def["group"].get<std::string>() + "' does not exist");
        }
        if (def.contains("gears")) {
            const json& gs = def["gears"];
            if (!gs.is_array()) {
                Error(where, "\"gears\" must be an array");
                return;
            }
            // Each gear ties one property of the object to a controller of the parent, with a
            // value for each listed page. A gear that names an unknown controller is reported and
            // dropped.
            for (const auto& g : gs) {
                if (!g.is_object() || !g.contains("controller") || !g["controller"].is_string() ||
                    !g.contains("prop") || !g["prop"].is_string() || !g.contains("pages")) {
                    Error(where, "a gear needs controller, prop and pages");
                    continue;
                }
                GObject::Gear gear;
                gear.controller = g["controller"];
                gear.prop = g["prop"];
                if (!com.GetController(gear.controller)) {
                    Error(where, "gear controller '" + gear.controller + "' does not exist");
                    continue;
                }
                const json& pages = g["pages"];
                // The array form is shorthand for the value true on each listed page: ["a", "b"]
                // becomes (a, true), (b, true). The object form gives each page a value of its
                // own. Values are copied, so a gear does not point into a definition that
                // RemovePackage would free.
                if (pages.is_array()) {  // display rule: shown on these pages
                    for (const auto& p : pages)
                        if (p.is_string())
                            gear.pages.emplace_back(p.get<std::string>(),
                                                    std::make_shared<json>(true));
                } else if (pages.is_object()) {
                    for (auto it = pages.begin(); it != pages.end(); ++it)
                        gear.pages.emplace_back(it.key(), std::make_shared<json>(it.value()));
                }
                if (g.contains("default")) gear.fallback = std::make_shared<json>(g["default"]);
                obj.AddGear(std::move(gear));
            }
        }
    }
};
}  // namespace

// The one outlet for definition errors, also used by FieldOr. Every message is logged, but only
// the first 1000 are kept for errors(), so a broken package cannot grow the list without end.
void ReportUIError(const std::string& address, const std::string& what) {
    std::string msg = address + ": " + what;
    spdlog::error("UI package: {}", msg);
    auto& e = Reg().errors;
    if (e.size() < 1000) e.push_back(msg);
}

const std::vector<std::string>& UIPackage::errors() {
    return Reg().errors;
}

void UIPackage::ClearErrors() {
    Reg().errors.clear();
}

bool UIPackage::ParseURL(const std::string& url, std::string* pkg, std::string* item) {
    if (url.rfind("ui://", 0) != 0) return false;
    std::string rest = url.substr(5);
    size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= rest.size()) return false;
    if (pkg) *pkg = rest.substr(0, slash);
    if (item) *item = rest.substr(slash + 1);
    return true;
}

namespace {
// The package file "ui/<name>.json" and its parts "ui/<name>/*.json" (by file name), as
// (relative path, text). Parts let each screen keep its items in a file of its own.
std::vector<std::pair<std::string, std::string>> PackageSources(const std::string& name) {
    // The order decides which duplicate wins, since AddPackageFromSources keeps the first
    // definition: the main file goes first, then the parts. They are sorted because a directory
    // iterator promises no order. Files that cannot be read are left out.
    std::vector<std::pair<std::string, std::string>> out;
    std::string rel = "ui/" + name + ".json";
    if (auto text = Resources::ReadText(rel)) out.emplace_back(rel, std::move(*text));
    std::error_code ec;
    auto dir = Resources::PathOf("ui/" + name);
    if (!std::filesystem::is_directory(dir, ec)) return out;
    std::vector<std::string> parts;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") parts.push_back(e.path().filename().string());
    std::sort(parts.begin(), parts.end());
    for (const auto& f : parts) {
        std::string prel = "ui/" + name + "/" + f;
        if (auto text = Resources::ReadText(prel)) out.emplace_back(prel, std::move(*text));
    }
    return out;
}

// A directory is enough, even one without any .json file in it. This reads no text and reports
// nothing, which is why Exists can ask it first.
bool HasPackageFiles(const std::string& name) {
    std::error_code ec;
    return Resources::Exists("ui/" + name + ".json") ||
           std::filesystem::is_directory(Resources::PathOf("ui/" + name), ec);
}
}  // namespace

UIPackage* UIPackage::AddPackageFromText(const std::string& name, const std::string& text) {
    return AddPackageFromSources(name, {{"", text}});
}

// Merges several texts into one package. A broken source or item is reported and skipped while the
// others still count. Null comes back only when no source had an "items" object; a package already
// registered under the name is then left in place.
UIPackage* UIPackage::AddPackageFromSources(
    const std::string& name, const std::vector<std::pair<std::string, std::string>>& sources) {
    auto& reg = Reg();
    std::string addr = "ui://" + name;
    auto pkg = std::make_unique<UIPackage>();
    pkg->_name = name;
    // True once some source has parsed and has an "items" object, even an empty one. It has
    // nothing to do with audio.
    bool anySound = false;
    for (const auto& [file, text] : sources) {
        std::string where = file.empty() ? addr : addr + " (" + file + ")";
        // With exceptions switched off, a syntax error gives a discarded value, which is tested
        // next.
        json doc = json::parse(text, nullptr, false);
        if (doc.is_discarded()) {
            ReportUIError(where, "the package file is not valid JSON");
            continue;
        }
        if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_object()) {
            ReportUIError(where, "the package file needs an \"items\" object");
            continue;
        }
        anySound = true;
        for (auto it = doc["items"].begin(); it != doc["items"].end(); ++it) {
            std::string iaddr = URL(name, it.key());
            if (!it.value().is_object()) {
                ReportUIError(iaddr, "an item must be an object");
                continue;
            }
            // A missing type and one that is not a string both mean "component"; only a string
            // outside kItemTypes is refused.
            const json& typeField = it.value().contains("type") ? it.value()["type"] : json();
            std::string type =
                typeField.is_string() ? typeField.get<std::string>() : std::string("component");
            if (!kItemTypes.count(type)) {
                ReportUIError(iaddr, "unknown item type '" + type + "'");
                continue;
            }
            if (pkg->_items.count(it.key())) {
                ReportUIError(iaddr, "defined twice (kept the first, " + where + " ignored)");
                continue;
            }
            pkg->_items[it.key()] = PackageItem{name, it.key(), type, it.value()};
        }
    }
    if (!anySound) {
        reg.failed.insert(name);
        return nullptr;
    }
    reg.failed.erase(name);
    auto* raw = pkg.get();
    // Replaces any package of the same name and destroys the old one, so pointers to it or its
    // items become invalid.
    reg.packages[name] = std::move(pkg);
    return raw;
}

// Returns the loaded package or loads it from its files. A failed name is remembered, so repeated
// lookups neither read the disk nor report again.
UIPackage* UIPackage::AddPackage(const std::string& name) {
    auto& reg = Reg();
    if (auto it = reg.packages.find(name); it != reg.packages.end()) return it->second.get();
    if (reg.failed.count(name)) return nullptr;
    auto sources = PackageSources(name);
    if (sources.empty()) {
        ReportUIError("ui://" + name, "package file ui/" + name + ".json is missing");
        reg.failed.insert(name);
        return nullptr;
    }
    return AddPackageFromSources(name, sources);
}

// Looks only at loaded packages and, unlike AddPackage, never reads files.
UIPackage* UIPackage::GetByName(const std::string& name) {
    auto& reg = Reg();
    auto it = reg.packages.find(name);
    return it == reg.packages.end() ? nullptr : it->second.get();
}

// Clearing the failed mark as well lets the next lookup try the files again, for instance after
// they have changed. Registered extensions and collected errors stay.
void UIPackage::RemovePackage(const std::string& name) {
    Reg().packages.erase(name);
    Reg().failed.erase(name);
}

void UIPackage::RemoveAllPackages() {
    Reg().packages.clear();
    Reg().failed.clear();
}

// The pointer refers to the package's own entry and ends with the package. A miss is not reported
// here; GetItem does that.
const PackageItem* UIPackage::FindItem(const std::string& item) const {
    auto it = _items.find(item);
    return it == _items.end() ? nullptr : &it->second;
}

std::vector<std::string> UIPackage::itemNames() const {
    std::vector<std::string> n;
    for (const auto& [k, v] : _items)
        n.push_back(k);
    return n;
}

const PackageItem* UIPackage::GetItem(const std::string& pkg, const std::string& item) {
    UIPackage* p = AddPackage(pkg);
    if (!p) return nullptr;
    const PackageItem* it = p->FindItem(item);
    if (!it) ReportUIError(URL(pkg, item), "no such item in the package");
    return it;
}

const PackageItem* UIPackage::GetItemByURL(const std::string& url) {
    std::string pkg, item;
    if (!ParseURL(url, &pkg, &item)) {
        ReportUIError(url.empty() ? "(empty address)" : url, "not a ui://package/item address");
        return nullptr;
    }
    return GetItem(pkg, item);
}

// A quiet test for callers that can do without the item. It may load the package, but checks the
// failed mark and the files first, so a missing package, item or malformed address adds no error.
// Faults inside a package it loads are still reported.
bool UIPackage::Exists(const std::string& url) {
    std::string pkg, item;
    if (!ParseURL(url, &pkg, &item)) return false;
    UIPackage* p = GetByName(pkg);
    if (!p && !Reg().failed.count(pkg) && HasPackageFiles(pkg)) p = AddPackage(pkg);
    return p && p->FindItem(item);
}

// Entry point of every build, including one that a widget starts in the middle of another. The
// lookup comes first, so a missing item leaves the build counters alone.
GObjectPtr UIPackage::CreateObject(const std::string& pkg, const std::string& item) {
    const PackageItem* it = GetItem(pkg, item);
    if (!it) return nullptr;
    // Only an outermost call resets the counters; a nested one goes on with the running totals, so
    // the object limit covers the whole tree.
    if (t_build.nesting == 0) t_build = BuildScope{};
    // Lowers the count on every way out, exceptions included. A count left above 0 would keep
    // later top-level builds from resetting.
    struct Nest {
        Nest() { ++t_build.nesting; }
        ~Nest() { --t_build.nesting; }
    } nest;
    // A loader showing the item that holds it starts a new build each level: count those too.
    GObjectPtr obj = Builder{it->url()}.BuildItem(*it, t_build.nesting - 1);
    // A top-level object without a name takes the item's name. Children made from "src" do not
    // pass through here and are named only by their own definition.
    if (obj && obj->name().empty()) obj->SetName(item);
    return obj;
}

GObjectPtr UIPackage::CreateObjectFromURL(const std::string& url) {
    std::string pkg, item;
    if (!ParseURL(url, &pkg, &item)) {
        ReportUIError(url.empty() ? "(empty address)" : url, "not a ui://package/item address");
        return nullptr;
    }
    return CreateObject(pkg, item);
}

// Replaces any earlier factory for the address. The text must equal the item's url() exactly, and
// only components built afterwards are affected.
void UIPackage::SetExtension(const std::string& url, std::function<GComponentPtr()> make) {
    Reg().extensions[url] = std::move(make);
}

void UIPackage::ClearExtensions() {
    Reg().extensions.clear();
}

// Joins all string values in the .json files below "ui", read straight from disk, whether or not
// the packages are loaded. Object keys are left out, but names, types and addresses are included
// along with display texts, and repeats are kept. Unreadable or invalid files are skipped without
// a report.
std::string UIPackage::CollectTexts() {
    std::string all;
    std::error_code ec;
    auto dir = Resources::PathOf("ui");
    if (!std::filesystem::is_directory(dir, ec)) return all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (e.path().extension() != ".json") continue;
        auto text = Resources::ReadText(
            "ui/" + std::filesystem::relative(e.path(), dir, ec).generic_string());
        if (!text) continue;
        json doc = json::parse(*text, nullptr, false);
        if (doc.is_discarded()) continue;
        // An explicit stack replaces recursion. The last child pushed is taken first, so ["ab",
        // "cd"] adds "cdab": the order of the result is not the order in the file. The pointers
        // stay valid because `doc` is not changed during the walk.
        std::vector<const json*> stack{&doc};
        while (!stack.empty()) {
            const json* j = stack.back();
            stack.pop_back();
            if (j->is_string())
                all += j->get<std::string>();
            else if (j->is_structured())
                for (const auto& c : *j)
                    stack.push_back(&c);
        }
    }
    return all;
}

}  // namespace engine
