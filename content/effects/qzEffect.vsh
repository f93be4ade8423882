// Particles and decals: world-space quads with a colour per vertex.
float4x4 World;
float4x4 View;
float4x4 Proj;

void main(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0,
          out float4 oPosition : POSITION, out float4 oColour : COLOR0, out float2 oUv : TEXCOORD0)
{
  oPosition = mul(mul(mul(float4(position, 1.0), World), View), Proj);
  oColour = colour;
  oUv = uv;
}
