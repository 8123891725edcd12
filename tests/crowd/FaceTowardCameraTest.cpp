// The end-of-race faces over stickmen turn to the camera, however the ragdoll under them lies.
#include "CrowdStage.h"

#include "platform/ui/Image.h"
#include "platform/view/Camera.h"

using namespace platform;

TEST(StickManFaces, FaceTheCameraWhateverWayTheStickmanLies) {
    CrowdStage stage(false);
    SceneObject& eye = stage.world.CreateObject("Main Camera");
    eye.tag = "MainCamera";
    eye.transform().SetPosition({0, 15, -11});
    eye.AddComponent<Camera>();
    StickManController& stickman = stage.Stickman(0, {2, 0, 0});
    stage.Run(0.1f);
    stickman.ShowSadEmoji();
    // Knocked flat and turned: a picture fixed to the body would be seen edge-on.
    stickman.transform().SetEulerAngles({90, 70, 0});
    stage.Run(0.05f);
    Image* face = nullptr;
    for (Image* image : stickman.sceneObject().GetComponentsInChildren<Image>())
        if (image->sprite == stickman.sadFace) face = image;
    ASSERT_NE(face, nullptr);
    const Vector3 toCamera = math::Normalized(eye.transform().position() - face->transform().position());
    // A picture is seen from its back (-forward) side, upright and not mirrored.
    EXPECT_LT(math::Angle(-face->transform().forward(), toCamera), 2.0f);
    EXPECT_GT(face->transform().right().x, 0.9f) << "not mirrored";
}
