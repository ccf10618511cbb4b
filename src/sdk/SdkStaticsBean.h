#pragma once
// The statistics bean sent with every ad request and ad page report, and the two text forms
// that carry beans and analytics parameters over the bridge.
#include <string>
#include <utility>
#include <vector>

// Key/value parameters in the order they were added.
using StaticsParams = std::vector<std::pair<std::string, std::string>>;

class SdkStaticsBean {
  public:
    static constexpr const char* NATIVE_PREX = "A";
    static constexpr const char* NATICE_DOUBLE_PREX = "B";
    static constexpr const char* FULL_PREX = "f";

    static constexpr const char* EXT_KEY1 = "ext_key1";
    static constexpr const char* EXT_KEY2 = "ext_key2";
    static constexpr const char* EB_KEY1 = "eb_key1";
    static constexpr const char* EB_KEY2 = "eb_key2";
    static constexpr const char* SPLIT_KEY = ",";
    static constexpr const char* SPLIT_ARRAY = "#";

    class Builder {
      public:
        Builder() = default;
        explicit Builder(std::string prefix) : _prex(std::move(prefix)) {}
        Builder& SetEbk1(std::string v) {
            _ebk1 = std::move(v);
            return *this;
        }
        Builder& SetEbk2(std::string v) {
            _ebk2 = std::move(v);
            return *this;
        }
        // A key may be added once; adding it again throws std::invalid_argument.
        Builder& putParam(const std::string& key, const std::string& value);
        SdkStaticsBean Build() const { return SdkStaticsBean(_prex, _ebk1, _ebk2, _dictionary); }

      private:
        std::string _prex;
        std::string _ebk1;
        std::string _ebk2;
        StaticsParams _dictionary;
    };

    const std::string& GetPrex() const { return _prex; }
    const std::string& GetEbk1() const { return _ebk1; }
    const std::string& GetEbk2() const { return _ebk2; }
    const StaticsParams& GetDictionary() const { return _dictionary; }

    // "ext_key1,<prefix><ebk1>#ext_key2,<ebk2>#<key>,<value>#..."; empty parts are left out.
    std::string Convert2String() const;
    // The text a missing bean travels as: empty.
    static std::string Convert2String(const SdkStaticsBean* bean) {
        return bean ? bean->Convert2String() : std::string();
    }
    // "eb_key1,<ebk1>#eb_key2,<ebk2>#<key>,<value>#..."; empty parameters are left out.
    static std::string Convert2StaticsString(const std::string& ebk1, const std::string& ebk2,
                                             const StaticsParams* expands);

  private:
    SdkStaticsBean(std::string prex, std::string ebk1, std::string ebk2, StaticsParams dict)
        : _prex(std::move(prex)),
          _ebk1(std::move(ebk1)),
          _ebk2(std::move(ebk2)),
          _dictionary(std::move(dict)) {}

    std::string _prex;
    std::string _ebk1;
    std::string _ebk2;
    StaticsParams _dictionary;
};
