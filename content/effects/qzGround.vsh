// Car shadows and skid marks: world-space quads with a texture coordinate.
float4x4 World;
float4x4 View;
float4x4 Proj;

void main(float3 position : POSITION, float2 uv : TEXCOORD0, out float4 oPosition : POSITION, out float2 oUv : TEXCOORD0)
{
  oPosition = mul(mul(mul(float4(position, 1.0), World), View), Proj);
  oUv = uv;
}
