#pragma once
// A one-shot permission: whoever holds it lets a loaded level scene activate by calling Activate.
namespace Tarnwell::Template {

class SceneActivator {
public:
    SceneActivator() = default;
    explicit SceneActivator(bool activated) : _activated(activated) {}

    bool Activated() const { return _activated; }
    // Nothing sets it back.
    void Activate() { _activated = true; }

private:
    bool _activated = false;
};

}  // namespace Tarnwell::Template
