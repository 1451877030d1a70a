// Lit surfaces coloured per vertex (meshes built along paths carry their colour keys in the
// vertices); _Color tints them.
//! queue opaque
//! property color _Color 1 1 1 1
//! property float _Glossiness 0.2
//! cull back
#include "common.glsl"

#ifdef VERTEX
void main() { StandardVertex(); }
#endif

#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _Glossiness;
void main() {
    vec3 n = normalize(v_Normal);
    if (!gl_FrontFacing) n = -n;
    o_Color = vec4(Fog(Shade(v_Color.rgb * _Color.rgb, n, _Glossiness)), 1.0);
}
#endif
