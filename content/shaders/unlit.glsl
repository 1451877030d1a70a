// Flat colour, no light: _Color × vertex colour × instance colour, fogged.
//! queue opaque
//! property color _Color 1 1 1 1
#include "common.glsl"

#ifdef VERTEX
void main() { StandardVertex(); }
#endif

#ifdef FRAGMENT
uniform vec4 _Color;
void main() {
    vec4 c = _Color * v_Color;
    o_Color = vec4(Fog(c.rgb), 1.0);
}
#endif
