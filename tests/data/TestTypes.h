#pragma once
// Component and asset types with one field of every kind the data files can hold.

#include "platform/core/World.h"
#include "platform/data/DataAsset.h"
#include "platform/data/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class Grade { Common = 0, Rare = 1, Lengendary = 2 };

struct Slot {
    Grade grade = Grade::Common;
    int value = 0;
    platform::Ref<platform::SceneObject> holder;
};

class Palette;

struct Gauge : platform::Component {
    bool isOn = false;
    int count = 3;
    std::int16_t small = 0;
    std::int64_t big = 0;
    float speed = 1;
    double precise = 0;
    std::string label = "none";
    platform::Vector2 aim{0};
    platform::Vector3 offset{0};
    platform::Quaternion turn{1, 0, 0, 0};
    platform::Color tint = platform::Color::White();
    platform::Color shade = platform::Color::White();
    Grade grade = Grade::Common;
    Grade fallback = Grade::Common;
    platform::Ref<platform::SceneObject> target;
    platform::Ref<platform::Transform> anchor;
    platform::Ref<Gauge> partner;
    platform::Ref<Gauge> self;
    std::vector<platform::Ref<platform::SceneObject>> items;
    std::vector<Slot> slots;
    std::vector<int> numbers{42};
    std::shared_ptr<platform::Texture> picture;
    std::shared_ptr<platform::ObjectTemplate> prefeb;
    std::shared_ptr<Palette> palette;

    // What the creation moment saw: fields are set before any creation moment runs.
    int partnerCountAtCreate = -1;
    void OnCreate() override {
        if (partner) partnerCountAtCreate = partner->count;
    }
};

/// A component that needs a Gauge on the same object; nothing else fits its reference.
struct Needle : platform::Component {
    platform::Ref<Gauge> gauge;
    int queueIndex = 0;
    Grade type = Grade::Common;  // a field named like the loader's short-form key
};

class Palette : public platform::Asset {
public:
    std::vector<platform::Color> colours;
    std::vector<std::shared_ptr<platform::Texture>> pictures;
    std::shared_ptr<platform::ObjectTemplate> crate;
    std::shared_ptr<Palette> next;
};

/// The miniature assets folder of these tests (scenes, templates, data, pictures).
inline const char* FixtureRoot() { return DATA_FIXTURES_DIR; }
