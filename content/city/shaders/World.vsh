// The city's surfaces: World places the geometry, View and Proj look through the
// camera; lit per vertex by the world's first light (the sky set's dynamic
// lights, which the world scene carries).
float4x4 World;
float4x4 View;
float4x4 Proj;
float3 LightDir;
float4 LightDiffuse;
float4 LightAmbient;

struct VS_OUT {
  float4 Pos : POSITION;
  float4 Light : COLOR0;
  float2 Uv : TEXCOORD0;
  float3 Where : TEXCOORD1;
};

VS_OUT main(float3 p : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0) {
  VS_OUT o;
  float4 w = mul(float4(p, 1), World);
  o.Pos = mul(mul(w, View), Proj);
  float3 worldNormal = normalize(mul(float4(n, 0), World).xyz);
  float lit = saturate(dot(worldNormal, -LightDir));
  o.Light = saturate(LightAmbient + LightDiffuse * lit);
  o.Uv = uv;
  o.Where = w.xyz;
  return o;
}
