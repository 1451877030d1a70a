// Shared by the scene shaders: the instanced vertex inputs, hemisphere ambient, the directional
// light with its filtered shadow map, and distance fog.

#ifdef VERTEX
in vec3 a_Position;
in vec3 a_Normal;
in vec2 a_UV;
in vec4 a_Color;
in mat4 a_Model;
in vec4 a_InstanceColor;
in vec4 a_InstanceParams;  // an instanced shader's float properties
uniform mat4 u_ViewProj;
out vec3 v_World;
out vec3 v_Normal;
out vec2 v_UV;
out vec4 v_Color;
flat out vec4 v_Params;

void StandardVertex() {
    vec4 world = a_Model * vec4(a_Position, 1.0);
    v_World = world.xyz;
    // The inverse transpose keeps normals perpendicular under non-uniform scale (stretched arms).
    v_Normal = transpose(inverse(mat3(a_Model))) * a_Normal;
    v_UV = a_UV;
    v_Color = a_Color * a_InstanceColor;
    v_Params = a_InstanceParams;
    gl_Position = u_ViewProj * world;
}
#endif

#ifdef FRAGMENT
in vec3 v_World;
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
flat in vec4 v_Params;
out vec4 o_Color;

uniform vec3 u_CameraPos;
uniform vec3 u_LightDir;    // the direction the light travels
uniform vec3 u_LightColor;  // colour × intensity; black when the scene has no light
uniform vec3 u_SkyColor;
uniform vec3 u_GroundColor;
uniform vec3 u_FogColor;
uniform vec2 u_FogRange;  // start, end (metres from the camera)
uniform float u_FogOn;
uniform mat4 u_ShadowMatrix;
uniform sampler2DShadow u_ShadowMap;
uniform float u_ShadowStrength;  // 0 when there are no shadows
uniform float u_ShadowTexel;

vec3 Ambient(vec3 n) { return mix(u_GroundColor, u_SkyColor, n.y * 0.5 + 0.5); }

// 1 lit, 0 fully in shadow. Nine comparisons, each bilinearly filtered by the sampler, over a
// 3×3 texel neighbourhood: edges fade over about three texels. The cheap path (software
// rasterisers) takes one filtered comparison: edges fade over one texel.
float ShadowFactor(vec3 world, vec3 n) {
    if (u_ShadowStrength <= 0.0) return 1.0;
    float slope = 1.0 - max(dot(n, -u_LightDir), 0.0);
    vec4 p = u_ShadowMatrix * vec4(world + n * (0.02 + 0.05 * slope), 1.0);
    vec3 c = p.xyz / p.w;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
#ifdef CHEAP_SHADING
    return mix(1.0, texture(u_ShadowMap, c), u_ShadowStrength);
#else
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) sum += texture(u_ShadowMap, vec3(c.xy + vec2(x, y) * u_ShadowTexel * 1.5, c.z));
    return mix(1.0, sum / 9.0, u_ShadowStrength);
#endif
}

vec3 Shade(vec3 albedo, vec3 n, float gloss) {
    vec3 toLight = -u_LightDir;
    float shadow = ShadowFactor(v_World, n);
    float diffuse = max(dot(n, toLight), 0.0) * shadow;
    vec3 toEye = normalize(u_CameraPos - v_World);
    vec3 h = normalize(toLight + toEye);
    float spec = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, gloss)) * gloss * shadow;
    return albedo * (Ambient(n) + u_LightColor * diffuse) + u_LightColor * spec;
}

vec3 Fog(vec3 color) {
    float d = distance(u_CameraPos, v_World);
    float f = clamp((d - u_FogRange.x) / (u_FogRange.y - u_FogRange.x), 0.0, 1.0) * u_FogOn;
    return mix(color, u_FogColor, f);
}
#endif
