// Rigid models: the node's World, then the scene's ViewProj; light from SunDir.
float4x4 World;
float4x4 ViewProj;
float4 SunDir;
struct VS_OUT { float4 Pos : POSITION; float4 Light : COLOR0; };
VS_OUT main(float3 pos : POSITION, float3 n : NORMAL) {
  VS_OUT o;
  o.Pos = mul(mul(float4(pos, 1), World), ViewProj);
  float3 worldNormal = normalize(mul(n, (float3x3)World));
  float light = 0.35 + 0.65 * saturate(dot(worldNormal, -SunDir.xyz));
  o.Light = float4(light, light, light, 1);
  return o;
}
