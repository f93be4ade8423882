// Light pools: quads already in world space, with the decal's colour.
float4x4 World;
float4x4 View;
float4x4 Proj;

struct VS_OUT {
  float4 Pos : POSITION;
  float4 Colour : COLOR0;
  float2 Uv : TEXCOORD0;
};

VS_OUT main(float3 p : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  VS_OUT o;
  o.Pos = mul(mul(mul(float4(p, 1), World), View), Proj);
  o.Colour = colour;
  o.Uv = uv;
  return o;
}
