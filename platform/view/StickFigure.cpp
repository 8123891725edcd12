/*
 * Works out where a stick figure's body points are for a motion and phase, and turns such points
 * into shapes in a draw list. PoseStickFigure lays the points out in the figure's own space and
 * maps them to the world through the placement; AddStickFigure then joins them with capsules and a
 * ball, wherever the pose came from. The component only holds settings and enrols with ViewModule,
 * which calls the two functions in that order each time it gathers and may move the hands in
 * between.
 */
#include "platform/view/StickFigure.h"

#include "platform/core/World.h"
#include "platform/view/DrawList.h"
#include "platform/view/ViewModule.h"

#include <cctype>
#include <cmath>
#include <utility>

PLATFORM_COMPONENT(platform::StickFigure) {
    using platform::StickFigure;
    type.Field("color", &StickFigure::color);
    type.Field("height", &StickFigure::height);
    type.Field("motion", &StickFigure::motion);
    type.Field("speed", &StickFigure::speed);
    type.Field("phaseOffset", &StickFigure::phaseOffset);
    type.Field("castShadows", &StickFigure::castShadows);
}

namespace platform {

void StickFigure::OnEnabled() { world().Module<ViewModule>().Track(this); }

void StickFigure::OnDisabled() {
    if (auto* m = world().FindModule<ViewModule>()) m->Untrack(this);
}

// Matches whole names without regard to case. Only the pose's letters are lowered, so the names in
// the table must stay lower case. `motion` is written only on a match, so a caller's default
// survives a false result: "Run" sets Run, "running" changes nothing.
bool StickMotionOfPose(std::string_view pose, StickMotion& motion) {
    static constexpr std::pair<std::string_view, StickMotion> kPoses[] = {
        {"idle", StickMotion::Idle},   {"run", StickMotion::Run},   {"attack", StickMotion::Attack},
        {"dance", StickMotion::Dance}, {"fall", StickMotion::Fall}, {"hold", StickMotion::Hold}};
    for (const auto& [name, m] : kPoses) {
        // Equal sizes are what keep pose[i] in range in the loop below.
        if (name.size() != pose.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = name[i] == static_cast<char>(std::tolower(static_cast<unsigned char>(pose[i])));
        if (same) return motion = m, true;
    }
    return false;
}

// One unit of phase is one full cycle, so whole numbers all give the same pose. Phase 0.25 makes s
// = 1 and c = 0.
StickPose PoseStickFigure(const Matrix4& placement, float h, StickMotion motion, float phase) {
    const float a = 2 * math::kPi * phase;
    const float s = std::sin(a), c = std::cos(a);
    // Parts in the figure's own space (x right, y up, z forward), in metres.
    Vector3 hips{0, 0.5f * h, 0}, neck{0, 0.76f * h, 0}, head{0, 0.89f * h, 0};
    Vector3 handL{-0.2f * h, 0.42f * h, 0}, handR{0.2f * h, 0.42f * h, 0};
    Vector3 footL{-0.09f * h, 0, 0}, footR{0.09f * h, 0, 0};
    switch (motion) {
        case StickMotion::Idle:
            neck.y += 0.008f * h * s;
            head.y += 0.008f * h * s;
            break;
        // The feet are half a cycle apart. A foot's z follows s, so it moves forward while c is
        // positive for the left foot and negative for the right, and only then is it lifted; on
        // the way back it stays on the ground. Each hand swings against the foot on its own side.
        case StickMotion::Run: {
            const float stride = 0.22f * h;
            footL += Vector3(0, 0.07f * h * std::max(0.0f, c), stride * s);
            footR += Vector3(0, 0.07f * h * std::max(0.0f, -c), -stride * s);
            handL.z -= 0.7f * stride * s;
            handR.z += 0.7f * stride * s;
            handL.y = handR.y = 0.5f * h;
            // The absolute value gives two rises per cycle, one for each step, highest as the feet
            // pass each other.
            const float bob = 0.02f * h * std::fabs(c);
            hips.y += bob;
            neck += Vector3(0, bob, 0.08f * h);
            head += Vector3(0, bob, 0.1f * h);
            break;
        }
        // Clamping s at zero makes the punch fill the first half of the cycle and rest in the
        // second. The right hand goes from 0.1 h to 0.45 h in front at phase 0.25.
        case StickMotion::Attack: {
            const float punch = std::max(0.0f, s);
            handR = {0.1f * h, 0.72f * h, (0.1f + 0.35f * punch) * h};
            handL = {-0.12f * h, 0.66f * h, 0.1f * h};
            neck.z += 0.05f * h * punch;
            head.z += 0.06f * h * punch;
            break;
        }
        // The hips sway one way, the neck, head and both hands the other, while the feet stay put.
        // At s = 1 the hands are at -0.34 h and 0.22 h.
        case StickMotion::Dance: {
            const float sway = 0.05f * h * s;
            hips.x += sway;
            neck.x -= sway * 0.5f;
            head.x -= sway * 0.7f;
            handL = {-(0.28f + 0.06f * s) * h, 1.0f * h, 0};
            handR = {(0.28f - 0.06f * s) * h, 1.0f * h, 0};
            break;
        }
        case StickMotion::Fall:
            // On its back, feet where it stood, head behind.
            hips = {0, 0.06f * h, -0.3f * h};
            neck = {0, 0.06f * h, -0.56f * h};
            head = {0, 0.1f * h, -0.69f * h};
            handL = {-0.3f * h, 0.04f * h, -0.45f * h};
            handR = {0.3f * h, 0.04f * h, -0.45f * h};
            footL = {-0.12f * h, 0.04f * h, 0.15f * h};
            footR = {0.12f * h, 0.04f * h, 0.15f * h};
            break;
        case StickMotion::Hold:
            // Both hands out in front, where a carried good sits.
            handL = {-0.12f * h, 0.62f * h, 0.25f * h};
            handR = {0.12f * h, 0.62f * h, 0.25f * h};
            neck.y += 0.006f * h * s;
            break;
    }
    auto toWorld = [&placement](const Vector3& p) { return Vector3(placement * Vector4(p, 1)); };
    return {toWorld(hips),  toWorld(neck),  toWorld(head), toWorld(handL),
            toWorld(handR), toWorld(footL), toWorld(footR)};
}

namespace {

// A capsule from a to b whose rounded ends reach `radius` past both points.
void AddLimb(DrawList& list, const Vector3& a, const Vector3& b, float radius, const Color& color) {
    Vector3 d = b - a;
    const float length = glm::length(d);
    // When both points coincide there is no direction to divide out, so the limb stands upright
    // and is as long as it is wide.
    d = length > 1e-6f ? d / length : math::Up();
    // The helper axis must not run along d, or the cross product would vanish; a limb close to the
    // x axis therefore uses forward.
    const Vector3 p =
        math::Normalized(glm::cross(d, std::fabs(d.x) < 0.9f ? math::Right() : math::Forward()));
    const Vector3 q = glm::cross(d, p);
    Matrix4 m(1);
    m[0] = Vector4(p * (2 * radius), 0);
    // The capsule mesh is two units tall and one wide, hence half the length here and the full
    // diameter on the other axes. A length of 0.4 with radius 0.05 scales by 0.25 and spans 0.5.
    m[1] = Vector4(d * (0.5f * length + radius), 0);
    m[2] = Vector4(q * (2 * radius), 0);
    m[3] = Vector4((a + b) * 0.5f, 1);
    list.AddShape(PrimitiveType::Capsule, m, color);
}

}  // namespace

void AddStickFigure(DrawList& list, const StickPose& pose, const Color& color, float limbRadius,
                    float headRadius) {
    AddLimb(list, pose.hips, pose.neck, limbRadius * 1.5f, color);
    AddLimb(list, pose.neck, pose.handLeft, limbRadius, color);
    AddLimb(list, pose.neck, pose.handRight, limbRadius, color);
    AddLimb(list, pose.hips, pose.footLeft, limbRadius, color);
    AddLimb(list, pose.hips, pose.footRight, limbRadius, color);
    Matrix4 head = glm::translate(Matrix4(1), pose.head);
    head = glm::scale(head, Vector3(2 * headRadius));
    list.AddShape(PrimitiveType::Sphere, head, color);
}

}  // namespace platform
