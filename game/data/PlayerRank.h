#pragma once
// The ranks a player climbs through: one name, one picture and one menu picture per level.

#include "platform/data/Texture.h"

#include <memory>
#include <string>
#include <vector>

class PlayerRank : public platform::Asset {
public:
    std::vector<std::string> levelName;
    std::vector<std::shared_ptr<platform::Texture>> levelImg;
    std::vector<std::shared_ptr<platform::Texture>> levelUIImg;
};
