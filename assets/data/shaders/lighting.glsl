// One directional light plus ambient, with a wrapped diffuse so the dark side
// keeps some shape, a Blinn-Phong highlight scaled by _Glossiness and a soft
// rim that separates the knives and characters from the background.
uniform vec3 uLightDir;   // towards the light, unit
uniform vec3 uLightColor; // linear, times intensity
uniform vec3 uAmbient;    // linear
uniform vec3 uCameraPos;
uniform float _Glossiness; // 0 matte .. 1 polished
uniform float _Rim;        // rim light strength

vec3 Shade(vec3 albedo, vec3 normal, vec3 worldPos) {
    vec3 n = normalize(normal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = normalize(uLightDir);
    vec3 v = normalize(uCameraPos - worldPos);
    float ndl = dot(n, l);
    float wrapped = max((ndl + 0.35) / 1.35, 0.0);
    vec3 diffuse = albedo * (uAmbient + uLightColor * wrapped);
    float gloss = clamp(_Glossiness, 0.0, 1.0);
    vec3 h = normalize(l + v);
    float power = exp2(2.0 + 9.0 * gloss);
    float highlight = pow(max(dot(n, h), 0.0), power) * gloss * (power + 8.0) / 64.0 * step(0.0, ndl);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float rim = edge * edge * edge * _Rim;
    return diffuse + uLightColor * highlight + (uAmbient + 0.5 * uLightColor) * rim * albedo;
}
