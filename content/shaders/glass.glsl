// Transparent glass: a tinted, mostly see-through body that grows opaque and bright towards
// grazing angles (a Fresnel rim), with a sharp highlight. Drawn after the opaque queue, back to
// front, without writing depth.
//! queue transparent
//! blend alpha
//! zwrite off
//! property color _Color 0.7 0.9 1 0.35
//! property float _Glossiness 0.9
//! property float _Rim 0.6
#include "common.glsl"

#ifdef VERTEX
void main() { StandardVertex(); }
#endif

#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _Glossiness;
uniform float _Rim;
void main() {
    vec3 n = normalize(v_Normal);
    vec3 toEye = normalize(u_CameraPos - v_World);
    float fresnel = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * _Rim;
    vec4 base = _Color * v_Color;
    vec3 c = Shade(base.rgb, n, _Glossiness) + vec3(fresnel);
    o_Color = vec4(Fog(c), clamp(base.a + fresnel, 0.0, 1.0));
}
#endif
