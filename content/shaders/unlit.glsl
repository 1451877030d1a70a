// Flat colour, no light: _Color × vertex colour × instance colour, fogged. Instanced: _Color
// arrives in v_Color.
//! queue opaque
//! instanced
//! property color _Color 1 1 1 1
#include "common.glsl"

#ifdef VERTEX
void main() { StandardVertex(); }
#endif

#ifdef FRAGMENT
void main() { o_Color = vec4(Fog(v_Color.rgb), 1.0); }
#endif
