// Sprite quads arrive in clip space already; World lets a caller move them.
float4x4 World;

void main(float2 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0,
          out float4 oPosition : POSITION, out float4 oColour : COLOR0, out float2 oUv : TEXCOORD0)
{
  oPosition = mul(float4(position, 0.0, 1.0), World);
  oColour = colour;
  oUv = uv;
}
