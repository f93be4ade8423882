// Skinning on the graphics card: each vertex follows one bone, whose palette
// matrix (bone pose x model matrix) the skeleton sets in WorldArray. Sixty
// bones with the world scene's View and Proj and its first light (LightDir)
// fit Direct3D 9's 256 vertex constant registers.
float4x4 View;
float4x4 Proj;
float3 LightDir;
float4x4 WorldArray[60];
struct VS_OUT { float4 Pos : POSITION; float4 Light : COLOR0; };
VS_OUT main(float3 pos : POSITION, float bone : BLENDINDICES, float3 n : NORMAL) {
  VS_OUT o;
  float4x4 m = WorldArray[(int)bone];
  o.Pos = mul(mul(mul(float4(pos, 1), m), View), Proj);
  float3 worldNormal = normalize(mul(n, (float3x3)m));
  float light = 0.35 + 0.65 * saturate(dot(worldNormal, -LightDir));
  o.Light = float4(light, light, light, 1);
  return o;
}
