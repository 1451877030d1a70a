// Opaque lit surfaces: albedo = _Color × vertex colour × instance colour.
//! queue opaque
//! property color _Color 1 1 1 1
//! property float _Glossiness 0.3
#include "common.glsl"

#ifdef VERTEX
void main() { StandardVertex(); }
#endif

#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _Glossiness;
void main() {
    vec4 albedo = _Color * v_Color;
    vec3 n = normalize(v_Normal);
    o_Color = vec4(Fog(Shade(albedo.rgb, n, _Glossiness)), 1.0);
}
#endif
