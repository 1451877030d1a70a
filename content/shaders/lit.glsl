// Opaque lit surfaces: albedo = _Color × vertex colour × instance colour. Instanced: copies of
// a mesh in different lit materials are one draw (_Color arrives in v_Color, _Glossiness in
// v_Params.x).
//! queue opaque
//! instanced
//! property color _Color 1 1 1 1
//! property float _Glossiness 0.3
#include "common.glsl"

#ifdef VERTEX
void main() { StandardVertex(); }
#endif

#ifdef FRAGMENT
void main() {
    vec3 n = normalize(v_Normal);
    o_Color = vec4(Fog(Shade(v_Color.rgb, n, v_Params.x)), 1.0);
}
#endif
