// Particles: unlit, alpha-blended, coloured per instance (colour over life) and softened
// towards the edge of the quad into a round dot.
//! queue transparent
//! blend alpha
//! zwrite off
//! cull off
//! property color _Color 1 1 1 1
//! property float _Softness 1
#include "common.glsl"

#ifdef VERTEX
void main() { StandardVertex(); }
#endif

#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _Softness;
void main() {
    vec4 c = _Color * v_Color;
    float r = length(v_UV * 2.0 - 1.0);
    float edge = mix(1.0, clamp((1.0 - r) * 4.0, 0.0, 1.0), _Softness);
    o_Color = vec4(c.rgb, c.a * edge);
}
#endif
