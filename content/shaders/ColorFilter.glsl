// The colour filter pass of the camera (see ColorFilter). For each pixel of the rendered
// image c (linear 0..1 RGB):
//
//   tinted    = mix(c, _Tint.rgb, _TintAmount)          // 0 keeps the image, 1 is the tint colour
//   luminance = dot(tinted, (0.2126, 0.7152, 0.0722))   // Rec. 709 weights
//   saturated = mix(vec3(luminance), tinted, _Saturation)  // 0 grey, 1 as is, 2 twice as vivid
//   result    = clamp(saturated × _Value, 0, 1)          // 0 black, 1 as is, 2 twice as bright
//
// Alpha is written as 1: the result goes to the screen.
//! queue opaque
//! property color _Tint 0 0 0 0
//! property float _TintAmount 0
//! property float _Saturation 1
//! property float _Value 1

#ifdef VERTEX
out vec2 v_UV;
void main() {
    // One triangle that covers the screen; no vertex buffer needed.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_UV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif

#ifdef FRAGMENT
in vec2 v_UV;
uniform sampler2D u_MainTex;
uniform vec4 _Tint;
uniform float _TintAmount;
uniform float _Saturation;
uniform float _Value;
out vec4 o_Color;
void main() {
    vec3 c = texture(u_MainTex, v_UV).rgb;
    vec3 tinted = mix(c, _Tint.rgb, clamp(_TintAmount, 0.0, 1.0));
    float luminance = dot(tinted, vec3(0.2126, 0.7152, 0.0722));
    vec3 saturated = mix(vec3(luminance), tinted, _Saturation);
    o_Color = vec4(clamp(saturated * _Value, 0.0, 1.0), 1.0);
}
#endif
