// A car's parts: placed by the node's World, lit by the city's sun with a
// floor of light, so a car is never black where no sky lights it. TEXTURED
// parts pass their picture's coordinates on.
float4x4 World;
float4x4 View;
float4x4 Proj;
float3 LightDir;
float4 LightDiffuse;
float4 LightAmbient;

struct VS_OUT {
  float4 Pos : POSITION;
  float4 Light : COLOR0;
  float3 Where : TEXCOORD0;
  float2 Uv : TEXCOORD1;
};

#ifdef TEXTURED
VS_OUT main(float3 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
#else
VS_OUT main(float3 p : POSITION, float3 n : NORMAL) {
  float2 uv = float2(0, 0);
#endif
  VS_OUT o;
  float4 w = mul(float4(p, 1), World);
  o.Pos = mul(mul(w, View), Proj);
  float3 worldNormal = normalize(mul(float4(n, 0), World).xyz);
  float lit = saturate(dot(worldNormal, -LightDir));
  float4 light = saturate(LightAmbient + LightDiffuse * lit);
  o.Light = 0.3 + 0.7 * light;
  o.Where = w.xyz;
  o.Uv = uv;
  return o;
}
