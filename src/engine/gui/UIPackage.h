#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/gui/GComponent.h"

namespace engine {

// One item of a package: a component, image, movie clip or sound, addressed as
// "ui://package/item".
struct PackageItem {
    std::string package;
    std::string name;
    std::string type;  // "component", "image", "movieclip", "sound"
    nlohmann::json def;
    std::string url() const { return "ui://" + package + "/" + name; }
};

// UI packages are JSON files "ui/<name>.json" among the resources, optionally split into parts
// "ui/<name>/*.json" that merge into the same package (format: docs/ui-packages.md).
// A missing or malformed package or item is logged with its address and yields null; objects are
// still built from whatever parts of an item are sound.
class UIPackage {
  public:
    // Loads (once) and returns the package, or null when missing or malformed.
    static UIPackage* AddPackage(const std::string& name);
    // Loads a package from text (tests, tools). Replaces a loaded package of the same name.
    static UIPackage* AddPackageFromText(const std::string& name, const std::string& text);
    // Loads a package from several files (relative path, text) merged in order; an item
    // defined twice keeps its first definition. Null when no file is sound.
    static UIPackage* AddPackageFromSources(
        const std::string& name, const std::vector<std::pair<std::string, std::string>>& sources);
    static UIPackage* GetByName(const std::string& name);
    static void RemovePackage(const std::string& name);
    static void RemoveAllPackages();

    // "ui://pkg/item" → pkg, item. False for any other form.
    static bool ParseURL(const std::string& url, std::string* pkg, std::string* item);
    static std::string URL(const std::string& pkg, const std::string& item) {
        return "ui://" + pkg + "/" + item;
    }
    // Loads the package when needed; null (logged) when it or the item is missing.
    static const PackageItem* GetItemByURL(const std::string& url);
    static const PackageItem* GetItem(const std::string& pkg, const std::string& item);
    // Whether the item exists, without logging anything.
    static bool Exists(const std::string& url);
    static GObjectPtr CreateObject(const std::string& pkg, const std::string& item);
    static GObjectPtr CreateObjectFromURL(const std::string& url);

    // From now on the item at `url` is built as an object made by `make` (a GComponent subclass).
    static void SetExtension(const std::string& url, std::function<GComponentPtr()> make);
    template <class T>
    static void BindClassPackage(const std::string& url) {
        SetExtension(url, [] { return std::make_shared<T>(); });
    }
    static void ClearExtensions();

    // Problems found since the last ClearErrors, each starting with its address.
    static const std::vector<std::string>& errors();
    static void ClearErrors();
    // Every text a package file holds (for the font's glyph ranges).
    static std::string CollectTexts();

    const std::string& name() const { return _name; }
    const PackageItem* FindItem(const std::string& item) const;
    std::vector<std::string> itemNames() const;

  private:
    std::string _name;
    std::map<std::string, PackageItem> _items;
};

// Reports a package problem: logged and remembered for UIPackage::errors().
void ReportUIError(const std::string& address, const std::string& what);

}  // namespace engine
