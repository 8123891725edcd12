/*
 * Registers LevelParameter's fields, its SelfDestory method and the names of the quit types with
 * the platform, and holds no run-time logic.
 */
#include "game/LevelParameter.h"

#include "crowd/CollectorArea.h"
#include "crowd/PlayerSignController.h"
#include "game/Timer.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/data/Texture.h"

using namespace Tovrin::Game;

// The numbers repeat those of the enum in the header, so a change there has to be made here too.
PLATFORM_ENUM(QuitType, {"CompleteDestory", 0}, {"SelfDestory", 1}, {"CompleteSave", 2}, {"DestoryAll", 3});

PLATFORM_COMPONENT(LevelParameter) {
    type.Field("cheerUpItem", &LevelParameter::cheerUpItem);
    type.Field("timer", &LevelParameter::timer);
    type.Field("doorList", &LevelParameter::doorList);
    type.Field("player", &LevelParameter::player);
    type.Field("playerCar", &LevelParameter::playerCar);
    type.Field("joystick", &LevelParameter::joystick);
    type.Field("AIplayer", &LevelParameter::AIplayer);
    type.Field("AICar", &LevelParameter::AICar);
    type.Field("quitType", &LevelParameter::quitType);
    type.Field("levelName", &LevelParameter::levelName);
    type.Field("tipboard", &LevelParameter::tipboard);
    type.Field("totalSecond", &LevelParameter::totalSecond);
    // The method is virtual, so a call through this pointer reaches a derived level's override.
    type.Method("SelfDestory", &LevelParameter::SelfDestory);
}
