/*
 * Registers the engine's component types by name, together with the asset loaders they go with.
 * One function does it all: four helpers run first, then the types are entered one at a time in
 * the ComponentRegistry, grouped by area. It has to run before anything looks one of these names
 * up in the registry.
 */
#include "platform/app/EngineComponents.h"

#include "platform/anim/AnimationClip.h"
#include "platform/anim/Animator.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/ActiveSwitch.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/ProximityTrigger.h"
#include "platform/scene/Timeline.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace Platform {

// Each name is spelled out as a string beside its type and matches the class name today. Renaming
// a class in C++ leaves the string alone, so whatever refers to the component by name goes on
// working until the string itself is changed. A new engine component needs its header included
// above and a line in its group.
void RegisterEngineComponents() {
    RegisterRenderAssetLoaders();
    // Loaders are entered apart from components: Font.h, AnimationClip.h and Material.h are
    // included above, yet none of those three has a Register line below.
    RegisterFontLoader();
    RegisterAnimationAssetLoaders();
    RegisterSceneComponents();

    // Rendering.
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<RenderSettings>("RenderSettings");
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    // User interface.
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Slider>("Slider");
    ComponentRegistry::Register<Button>("Button");
    // Physics.
    ComponentRegistry::Register<Rigidbody>("Rigidbody");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
    ComponentRegistry::Register<SphereCollider>("SphereCollider");
    ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider");
    ComponentRegistry::Register<CharacterJoint>("CharacterJoint");
    ComponentRegistry::Register<HingeJoint>("HingeJoint");
    // Animation.
    ComponentRegistry::Register<Animator>("Animator");
    // Paths and cameras.
    ComponentRegistry::Register<SplinePath>("SplinePath");
    ComponentRegistry::Register<SplineFollower>("SplineFollower");
    ComponentRegistry::Register<SplineProjector>("SplineProjector");
    ComponentRegistry::Register<SplinePositioner>("SplinePositioner");
    ComponentRegistry::Register<PathMesh>("PathMesh");
    ComponentRegistry::Register<VirtualCamera>("VirtualCamera");
    ComponentRegistry::Register<CameraBrain>("CameraBrain");
    // Level design: switching objects on and off from controls, triggers along the track.
    ComponentRegistry::Register<ActiveSwitch>("ActiveSwitch");
    // The type alone isn't the whole of it: the switch's operations are registered by a call of
    // their own, so the two lines belong together.
    RegisterActiveSwitchOperations();
    ComponentRegistry::Register<ProximityTrigger>("ProximityTrigger");
}

}  // namespace Platform
