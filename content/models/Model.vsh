// Rigid models: the node's World, then the world scene's View and Proj; lit
// by the scene's first light (LightDir, the way its light travels).
float4x4 World;
float4x4 View;
float4x4 Proj;
float3 LightDir;
struct VS_OUT { float4 Pos : POSITION; float4 Light : COLOR0; };
VS_OUT main(float3 pos : POSITION, float3 n : NORMAL) {
  VS_OUT o;
  o.Pos = mul(mul(mul(float4(pos, 1), World), View), Proj);
  float3 worldNormal = normalize(mul(n, (float3x3)World));
  float light = 0.35 + 0.65 * saturate(dot(worldNormal, -LightDir));
  o.Light = float4(light, light, light, 1);
  return o;
}
